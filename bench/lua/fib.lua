local Calc = {}
Calc.__index = Calc
function Calc:fib(n)
  if n < 2 then return n end
  return self:fib(n - 1) + self:fib(n - 2)
end
local c = setmetatable({}, Calc)
return c:fib(30)
