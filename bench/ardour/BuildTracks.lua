-- Builds the benchmark's Ardour session, for ardour7-lua (headless, on Ardour's own dummy
-- backend): N mono tracks, each playing the same region of pink noise from the session's start
-- through one plug-in, as a session of mono tracks (voices, drums, bass, guitars) holds them. The
-- session folder comes from ardour7-new_session. The noise is written into the session's
-- interchange folder and entered as the session's source and whole-file region in the session
-- file, as Ardour itself writes a recording, before the session is loaded (Ardour's Lua has no
-- import).
--
-- Arguments, each KEY=VALUE:
--   dir, name   the session folder and name
--   tracks      how many mono tracks
--   seconds     the length of the noise
--   plugin      the plug-in's URI
--   set         LABEL=VALUE, a parameter value by the label Ardour shows (as many as wanted)
-- Prints "built" when the session is saved.

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local SessionFile = dofile(here .. "/../../tests/platform/lv2/ardour/SessionFile.lua")
local opt = SessionFile.arguments(arg, { "dir", "name", "tracks", "seconds", "plugin" }, { "set" })
local rate = 48000
local frames = math.tointeger(tonumber(opt.seconds) * rate)
local nTracks = math.tointeger(tonumber(opt.tracks))

-- Pink noise at about -12 dBFS (white noise through Kellet's three-pole filter), mono 32-bit
-- float WAV.
local file = "noise.wav"
do
  local path = opt.dir .. "/interchange/" .. opt.name .. "/audiofiles/" .. file
  local f = assert(io.open(path, "wb"))
  f:write("RIFF", string.pack("<I4", 36 + 4 * frames), "WAVEfmt ",
    string.pack("<I4I2I2I4I4I2I2", 16, 3, 1, rate, 4 * rate, 4, 32), "data", string.pack("<I4", 4 * frames))
  math.randomseed(26)
  local b0, b1, b2 = 0.0, 0.0, 0.0
  local chunk = {}
  for i = 1, frames do
    local white = math.random() * 2.0 - 1.0
    b0 = 0.99765 * b0 + white * 0.0990460
    b1 = 0.96300 * b1 + white * 0.2965164
    b2 = 0.57000 * b2 + white * 1.0526913
    chunk[#chunk + 1] = string.pack("<f", 0.12 * (b0 + b1 + b2 + white * 0.1848))
    if #chunk == 4096 or i == frames then
      f:write(table.concat(chunk))
      chunk = {}
    end
  end
  f:close()
end

local wholeId = SessionFile.enter_file(opt.dir, opt.name, file, frames, 1, rate)
local path = opt.dir .. "/" .. opt.name .. ".ardour"
assert(load_session(opt.dir, opt.name), "Ardour does not load " .. path)
local whole = ARDOUR.RegionFactory.region_by_id(PBD.ID(tostring(wholeId)))
assert(not whole:isnil(), "Ardour did not load the region of " .. file)

-- The n-th control parameter (inputs and outputs counted, as Ardour counts them) whose label is
-- this one.
local function control(plugin, label)
  local n = 0
  for port = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(port) then
      if plugin:parameter_label(port) == label then
        return n
      end
      n = n + 1
    end
  end
  error("the plug-in has no parameter " .. label)
end

-- Mono tracks as a DAW makes them: one input, a stereo output through the panner to the master.
local tracks = Session:new_audio_track(1, 2, nil, nTracks, "Track", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == nTracks, "Ardour made " .. tracks:size() .. " tracks of " .. nTracks)
local master = Session:master_out():input()
for track in tracks:iter() do
  for c = 0, 1 do
    local port = track:output():audio(c)
    if not port:connected_to(master:audio(c):name()) then
      track:output():connect(port, master:audio(c):name(), nil)
    end
  end
  local copy = ARDOUR.RegionFactory.clone_region(whole, false, false)
  track:playlist():add_region(copy, Temporal.timepos_t(0), 1, false, 0, 0, false)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, opt.plugin, ARDOUR.PluginType.LV2, "")
  assert(not proc:isnil(), "Ardour does not find the plug-in " .. opt.plugin)
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "the plug-in does not fit the track")
  local plugin = proc:to_insert():plugin(0)
  for _, s in ipairs(opt.set) do
    local label, value = s:match("^(.-)=(.+)$")
    assert(ARDOUR.LuaAPI.set_processor_param(proc, control(plugin, label), tonumber(value)), "cannot set " .. s)
  end
end

Session:save_state("", false, false, false, false, false)
close_session()
print("built")
