-- A 200 x 200 matrix product, the elements stored as the matrix class stores them (the first
-- subscript varies fastest).
local n = 200
local a, b, c = {}, {}, {}
for j = 0, n - 1 do
  for i = 0, n - 1 do
    a[j * n + i + 1] = (i + j) * 0.5
    b[j * n + i + 1] = (i - j) * 0.25
  end
end
for j = 0, n - 1 do
  for i = 0, n - 1 do
    local s = 0.0
    for k = 0, n - 1 do s = s + a[k * n + i + 1] * b[j * n + k + 1] end
    c[j * n + i + 1] = s
  end
end
return c[10 * n + 10 + 1]
