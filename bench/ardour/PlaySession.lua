-- Plays the benchmark's session (BuildTracks.lua) on a JACK server that is already running (the
-- one JACK_DEFAULT_SERVER names), for ardour7-lua, and reads from Ardour's Lua API what the
-- session cost: the engine's DSP load (the share of each cycle that Ardour's processing takes),
-- sampled every 50 ms and averaged, and the time per cycle of every plug-in insert (Ardour's
-- own statistics of each insert's run), summed over the tracks. Ardour processes on one thread,
-- as on a machine of one core.
--
-- Arguments, each KEY=VALUE: dir, name (the session), seconds (measured, after the session
-- rolls and two seconds more that bring it in).
-- Prints "result dsp_load=PERCENT plugin_us=MICROSECONDS plugins=COUNT".

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local opt = dofile(here .. "/../../tests/platform/lv2/ardour/SessionFile.lua").arguments(arg, { "dir", "name", "seconds" })

ARDOUR.config():set_processor_usage(1)
assert(AudioEngine:set_backend("JACK", "", ""), "Ardour has no JACK backend")
assert(AudioEngine:start(false) == 0, "Ardour cannot start on the JACK server " .. tostring(os.getenv("JACK_DEFAULT_SERVER")))
assert(load_session(opt.dir, opt.name), "Ardour does not load the session in " .. opt.dir)

local inserts = {}
for route in Session:get_routes():iter() do
  local i = 0
  while true do
    local proc = route:nth_plugin(i)
    if proc:isnil() then
      break
    end
    table.insert(inserts, proc:to_insert())
    i = i + 1
  end
end

local function sleep(seconds)
  ARDOUR.LuaAPI.usleep(math.tointeger(seconds * 1e6))
end

-- A session of many tracks takes a while to fill its tracks' disk buffers before it rolls.
Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 300 do
  if Session:transport_rolling() then
    break
  end
  sleep(0.1)
end
assert(Session:transport_rolling(), "the session does not roll")
sleep(2)
for _, pi in ipairs(inserts) do
  pi:clear_stats()
end

local load, samples = 0.0, 0
local seconds = tonumber(opt.seconds)
for _ = 1, math.floor(seconds / 0.05) do
  sleep(0.05)
  load = load + AudioEngine:get_dsp_load()
  samples = samples + 1
end
assert(Session:transport_rolling(), "the session stopped before the end of the measurement")

local total = 0.0
for _, pi in ipairs(inserts) do
  local ok, stats = pi:get_stats(0, 0, 0, 0)
  assert(ok, "an insert kept no statistics")
  total = total + stats[3]
end
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
close_session()
print(string.format("result dsp_load=%.3f plugin_us=%.3f plugins=%d", load / samples, total, #inserts))
