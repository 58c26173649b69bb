-- Opens a saved session in a new ardour7-lua process, prints what Ardour holds of the
-- plug-in on its first track and saves the session again as a new snapshot, so that the
-- plug-in's state is written once more by the instance that was restored.
--
-- Arguments, each KEY=VALUE: dir, name (the session), snapshot (the snapshot to save) and
-- parameters (how many parameter ports the plug-in has). The track is the one BuildSession.lua
-- makes, "Strip".
-- Prints "value INDEX VALUE" for each parameter port, "enabled 0|1" (the host's bypass),
-- "latency N" and, once the snapshot is saved, "inspected".

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local opt = dofile(here .. "/SessionFile.lua").arguments(arg, { "dir", "name", "snapshot", "parameters" })

assert(load_session(opt.dir, opt.name), "Ardour does not load the session " .. opt.dir)
local track = Session:route_by_name("Strip")
assert(not track:isnil(), "the session has no track \"Strip\"")
local proc = track:nth_plugin(0)
assert(not proc:isnil(), "the track has no plug-in")

for i = 0, tonumber(opt.parameters) - 1 do
  print(string.format("value %d %.9g", i, ARDOUR.LuaAPI.get_processor_param(proc, i)))
end
print("enabled " .. (proc:to_insert():enabled() and 1 or 0))
ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
print("latency " .. proc:signal_latency())

Session:save_state(opt.snapshot, false, false, false, false, false)
close_session()
print("inspected")
