-- LuaJIT form: Virtual dispatch over four classes derived from one base.
local band, rshift = bit.band, bit.rshift  -- LuaJIT is Lua 5.1: no bit operators
local Shape = {}
Shape.__index = Shape
function Shape:value(n) return n end
local function derive(value)
  local c = setmetatable({}, {__index = Shape})
  c.__index = c
  c.value = value
  return c
end
local Sq = derive(function(self, n) return n * 3 end)
local Circ = derive(function(self, n) return n + 7 end)
local Tri = derive(function(self, n) return rshift(n, 1) end)
local objs = {setmetatable({}, Shape), setmetatable({}, Sq), setmetatable({}, Circ), setmetatable({}, Tri)}
local acc, i = 0, 0
while i < 3000000 do
  acc = band(acc + objs[band(i, 3) + 1]:value(i), 65535)
  i = i + 1
end
return acc
