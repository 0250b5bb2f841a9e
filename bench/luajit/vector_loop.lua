-- LuaJIT form: Summing the elements of a list of integers, many times over.
local band, rshift = bit.band, bit.rshift  -- LuaJIT is Lua 5.1: no bit operators
local v = {}
for i = 0, 99999 do v[#v + 1] = i end
local sum, rep = 0, 0
while rep < 30 do
  local i = 0
  while i < #v do
    sum = band(sum + v[i + 1], 16777215)
    i = i + 1
  end
  rep = rep + 1
end
return sum
