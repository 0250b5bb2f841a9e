-- 1,000,000 ordered-set operations with integer keys: 500,000 inserts of distinct pseudo-random keys,
-- then 500,000 lookups (a Lua table stands in for the set).
local t, acc = {}, 0
for i = 0, 499999 do t[(i * 1103) % 1048576] = true end
for i = 0, 499999 do
  if t[(i * 2207) % 1048576] then acc = acc + 1 end
end
return acc
