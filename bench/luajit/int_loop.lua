local i, s = 0, 0
local band, rshift = bit.band, bit.rshift  -- LuaJIT is Lua 5.1: no bit operators
while i < 10000000 do
  s = band(s + (i % 7) * 3, 1048575)
  i = i + 1
end
return s
