-- One headless Ardour session: N stereo tracks with one instance of the plug-in
-- each, a 10 s export, then close. Prints one line per step with its figures.
-- Environment: SESSION_DIR, TRACKS, PLUGIN_TYPE ("VST3", "LV2", or "none" for the same
-- session without any plug-in, the baseline), PLUGIN_ID.

-- Unbuffered, so that the last step a crashed process reached is in its log.
io.stdout:setvbuf ("no")

local function ms (from, to) return (to - from) / 1000 end

local function peakMemoryMiB ()
  local status = io.open ("/proc/self/status")
  if not status then return -1 end
  for line in status:lines () do
    local kb = line:match ("^VmHWM:%s+(%d+)")
    if kb then status:close () return tonumber (kb) / 1024 end
  end
  status:close ()
  return -1
end

local dir = os.getenv ("SESSION_DIR")
local tracks = tonumber (os.getenv ("TRACKS") or "50")
local kind = os.getenv ("PLUGIN_TYPE") == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local withPlugin = os.getenv ("PLUGIN_TYPE") ~= "none"
local id = os.getenv ("PLUGIN_ID")

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (dir, "session", 48000), "no session")

local start = ARDOUR.LuaAPI.monotonic_time ()
local list = Session:new_audio_track (2, 2, nil, tracks, "Track", -1, ARDOUR.TrackMode.Normal, true)
for track in list:iter () do
  if not withPlugin then break end
  local plugin = ARDOUR.LuaAPI.new_plugin (Session, id, kind, "")
  assert (not plugin:isnil (), "the plug-in was not found")
  track:add_processor_by_index (plugin, 0, nil, true)
end
local added = ARDOUR.LuaAPI.monotonic_time ()
print (string.format ("added %d instances in %.0f ms", tracks, ms (start, added)))

local export = Session:simple_export ()
export:set_name ("export")
export:set_folder (dir .. "/export")
export:set_range (0, 48000 * 10)
assert (export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset") -- "WAV @ session-rate"
assert (export:run_export (), "the export failed")
local exported = ARDOUR.LuaAPI.monotonic_time ()
print (string.format ("exported 10 s in %.0f ms, peak memory %.0f MiB", ms (added, exported), peakMemoryMiB ()))

close_session ()
print (string.format ("closed in %.0f ms", ms (exported, ARDOUR.LuaAPI.monotonic_time ())))
