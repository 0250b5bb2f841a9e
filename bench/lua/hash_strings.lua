-- 1,000,000 hash-table operations with string keys: 500,000 inserts of "k" .. i, then 500,000 lookups.
local t, acc = {}, 0
for i = 0, 499999 do t["k" .. i] = i end
for i = 0, 499999 do acc = acc + t["k" .. i] end
return acc
