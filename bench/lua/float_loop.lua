local x, i = 0.0, 0
while i < 5000000 do
  x = x * 0.999 + i * 0.5
  i = i + 1
end
return x
