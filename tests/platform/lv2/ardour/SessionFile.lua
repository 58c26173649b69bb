-- What the Ardour scripts of the tests and of the session benchmark (bench/ardour) share, for
-- ardour7-lua: their KEY=VALUE arguments, and an audio file entered into a new session's file as
-- its sources and whole-file region, the elements Ardour itself writes for a recording (Ardour's
-- Lua has no import). Loaded with dofile, it returns its functions.

local M = {}

-- The arguments as a table: each KEY=VALUE once, or, for the keys in `lists`, as often as wanted
-- (a list of the values). Every key in `required` must be given.
function M.arguments(argv, required, lists)
  local opt = {}
  for _, key in ipairs(lists or {}) do
    opt[key] = {}
  end
  for i = 1, #argv do
    local key, value = argv[i]:match("^([%w%-]+)=(.*)$")
    assert(key, "not KEY=VALUE: " .. argv[i])
    if type(opt[key]) == "table" then
      table.insert(opt[key], value)
    else
      opt[key] = value
    end
  end
  for _, key in ipairs(required) do
    assert(opt[key], "missing argument " .. key .. "=")
  end
  return opt
end

-- Enters `file` (in the session's interchange folder, `frames` long at `rate`, of `channels`
-- channels) into the session file of the session `name` in `dir`, before the session is loaded:
-- a source per channel, their whole-file region, and a session range as long as the file.
-- Returns the region's id.
function M.enter_file(dir, name, file, frames, channels, rate)
  -- Ardour 7 keeps time in superclock ticks: 282240000 a second.
  local function clock(samples)
    return "a" .. math.tointeger(samples * (282240000 // rate))
  end

  local path = dir .. "/" .. name .. ".ardour"
  local f = assert(io.open(path))
  local xml = f:read("a")
  f:close()
  local counter = assert(tonumber(xml:match('id%-counter="(%d+)"')), "no id-counter in " .. path)
  local wholeId = counter + 1
  local function sourceId(c) return counter + 2 + c end
  xml = xml:gsub('id%-counter="%d+"', 'id-counter="' .. (counter + 100) .. '"', 1)

  local sources, refs = {}, {}
  for c = 0, channels - 1 do
    table.insert(sources, string.format(
      '<Source name="%s" type="audio" flags="" id="%d" natural-position="a0" captured-for="" channel="%d" origin="" gain="1"/>',
      file, sourceId(c), c))
    table.insert(refs, string.format('source-%d="%d" master-source-%d="%d"', c, sourceId(c), c, sourceId(c)))
  end
  local region = string.format(
    '<Region name="%s" muted="0" opaque="1" locked="0" video-locked="0" automatic="1" whole-file="1" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0" start="a0" length="%s@a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0" tags="" contents="0" envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="0" fade-out-active="0" scale-amplitude="1" id="%d" type="audio" first-edit="nothing" %s channels="%d"/>',
    file, clock(frames), wholeId, table.concat(refs, " "), channels)
  local range = string.format(
    '<Location id="%d" name="session" start="a0" end="%s" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>',
    counter + 50, clock(frames))

  local function replace(pattern, with)
    local n
    xml, n = xml:gsub(pattern, function() return with end, 1)
    assert(n == 1, "the new session file has no " .. pattern)
  end
  replace("<Sources/>", "<Sources>" .. table.concat(sources) .. "</Sources>")
  replace("<Regions/>", "<Regions>" .. region .. "</Regions>")
  replace("<Locations/>", "<Locations>" .. range .. "</Locations>")
  f = assert(io.open(path, "w"))
  f:write(xml)
  f:close()
  return wholeId
end

return M
