-- Slicing a text and comparing the slices.
local s = "the quick brown fox jumps over the lazy dog"
local count, i = 0, 0
while i < 1000000 do
  local p = i % 40 + 1
  local t = s:sub(p, p + 3)
  if t == "fox " then count = count + 1 end
  if t < "m" then count = count + 1 end
  i = i + 1
end
return count
