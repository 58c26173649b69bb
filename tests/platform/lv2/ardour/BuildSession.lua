-- Builds an Ardour session around one audio file, for ardour7-lua (headless, on the dummy
-- backend). The session folder comes from ardour7-new_session and holds the file in its
-- interchange folder already. Ardour's Lua has no import, so the file is entered as the
-- session's source and whole-file region in the session file (the elements Ardour itself writes
-- for a recording) before the session is loaded; then one track plays a copy of that region
-- from the session's start through the plug-in.
--
-- Arguments, each KEY=VALUE:
--   dir, name      the session folder and name
--   file, frames, channels
--                  the audio file in interchange/NAME/audiofiles, its length and channel count
--   plugin         the plug-in's URI
--   set            INDEX:VALUE, a parameter value (as many as wanted)
--   automate       INDEX:FRAME:VALUE,FRAME:VALUE,...  automation of a parameter, played back
--   host-bypass    1: the plug-in is switched off by the host's own bypass (its enabled port)
-- Prints "built" when the session is saved.

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local SessionFile = dofile(here .. "/SessionFile.lua")
local opt = SessionFile.arguments(arg, { "dir", "name", "file", "frames", "channels", "plugin" }, { "set", "automate" })
local frames = math.tointeger(tonumber(opt.frames))
local channels = math.tointeger(tonumber(opt.channels))
local wholeId = SessionFile.enter_file(opt.dir, opt.name, opt.file, frames, channels, 48000)
local path = opt.dir .. "/" .. opt.name .. ".ardour"

assert(load_session(opt.dir, opt.name), "Ardour does not load " .. path)

-- The track: as many inputs and outputs as the file has channels, so that a mono track feeds the
-- master's first input only and no panner scales the signal.
local track = Session:new_audio_track(channels, channels, nil, 1, "Strip",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
assert(track and not track:isnil(), "no track")
if channels == 2 then
  track:panner_shell():set_bypassed(true)
end
-- Ardour connects a new track to the master bus from a thread of its own, which a session
-- saved at once may not have waited for; the connections are made here instead.
local master = Session:master_out():input()
for c = 0, channels - 1 do
  local port = track:output():audio(c)
  track:output():connect(port, master:audio(c):name(), nil)
  assert(port:connected_to(master:audio(c):name()), "cannot connect the track to the master bus")
end

local whole = ARDOUR.RegionFactory.region_by_id(PBD.ID(tostring(wholeId)))
assert(not whole:isnil(), "Ardour did not load the region of " .. opt.file)
local copy = ARDOUR.RegionFactory.clone_region(whole, false, false)
copy:to_audioregion():set_fade_in_active(false)
copy:to_audioregion():set_fade_out_active(false)
track:playlist():add_region(copy, Temporal.timepos_t(0), 1, false, 0, 0, false)
assert(track:playlist():region_list():size() == 1, "the region is not on the track")

local proc = ARDOUR.LuaAPI.new_plugin(Session, opt.plugin, ARDOUR.PluginType.LV2, "")
assert(not proc:isnil(), "Ardour does not find the plug-in " .. opt.plugin)
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "the plug-in does not fit the track")

for _, s in ipairs(opt.set) do
  local index, value = s:match("^(%d+):(.+)$")
  assert(ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value)), "cannot set parameter " .. s)
end

for _, a in ipairs(opt.automate) do
  local index, points = a:match("^(%d+):(.+)$")
  index = tonumber(index)
  local al, cl = ARDOUR.LuaAPI.plugin_automation(proc, index)
  assert(not al:isnil(), "parameter " .. index .. " cannot be automated")
  for at, value in points:gmatch("(%d+):([-%d.]+)") do
    cl:add(Temporal.timepos_t(tonumber(at)), tonumber(value), false, false)
  end
  local control = proc:to_insert():to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, index), false)
  control:set_automation_state(ARDOUR.AutoState.Play)
end

if opt["host-bypass"] == "1" then
  proc:to_insert():enable(false)
end

Session:save_state("", false, false, false, false, false)
close_session()
print("built")
