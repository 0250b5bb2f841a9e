-- Sieve of Eratosthenes over a table of flags: the count of primes below 2,000,000.
local n = 2000000
local a = {}
for i = 0, n - 1 do a[i + 1] = 0 end
local count, i = 0, 2
while i < n do
  if a[i + 1] == 0 then
    count = count + 1
    local j = i + i
    while j < n do
      a[j + 1] = 1
      j = j + i
    end
  end
  i = i + 1
end
return count
