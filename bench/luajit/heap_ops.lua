-- LuaJIT form (no bit operators). 1,000,000 heap operations: the same binary max-heap as the priorityqueue (sift up on insert; on
-- removal the hole sinks along the greater children and the last element rises from there).
local band, bxor = bit.band, bit.bxor
local heap, n = {}, 0

local function push(v)
  n = n + 1
  local k = n
  while k > 1 do
    local p = math.floor(k / 2)
    if v <= heap[p] then break end
    heap[k] = heap[p]
    k = p
  end
  heap[k] = v
end

local function pop()
  local top = heap[1]
  if n <= 2 then
    heap[1] = heap[2]
    heap[n] = nil
    n = n - 1
    return top
  end
  local last = heap[n]
  heap[n] = nil
  n = n - 1
  local hole = 1
  while true do
    local c = 2 * hole
    if c > n then break end
    if c + 1 <= n and heap[c] < heap[c + 1] then c = c + 1 end
    heap[hole] = heap[c]
    hole = c
  end
  while hole > 1 do
    local p = math.floor(hole / 2)
    if last <= heap[p] then break end
    heap[hole] = heap[p]
    hole = p
  end
  heap[hole] = last
  return top
end

local x, acc = 12345, 0
for _ = 1, 500000 do
  x = band(x * 1101 + 12345, 0xFFFFF)
  push(x)
end
for _ = 1, 500000 do acc = bxor(acc, pop()) end
return acc
