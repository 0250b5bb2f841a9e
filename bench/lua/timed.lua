-- Runs a kernel file and prints its time in seconds (the file's own work only).
local chunk = assert(loadfile(arg[1]))
local t0 = os.clock()
local result = chunk()
local t1 = os.clock()
io.stderr:write(tostring(result), "\n")
print(string.format("%.6f", t1 - t0))
