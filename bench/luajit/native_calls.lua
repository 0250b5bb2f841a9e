-- LuaJIT form: A native method (string:len) and a native global function (math.max) per iteration.
local band, rshift = bit.band, bit.rshift  -- LuaJIT is Lua 5.1: no bit operators
local e, acc, i = "x", 0, 0
local max = math.max
while i < 3000000 do
  acc = band(acc + e:len() + max(i, 2), 65535)
  i = i + 1
end
return acc
