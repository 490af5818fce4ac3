-- Ardour, headless: reopens the session that record.lua saved and prints the
-- plug-in's preset name and control values, as record.lua printed them
-- (print_plugin_state is in controls.lua).
local dir, name = os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME")

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no Dummy backend")
assert(AudioEngine:start(false) == 0, "the engine did not start")
assert(load_session(dir, name), "cannot load the session")

local track = Session:route_by_name("Guitar")
assert(not track:isnil(), "no track Guitar")
local proc = track:nth_plugin(0)
assert(not proc:isnil(), "no plug-in on the track")
local plugin = proc:to_insert():plugin(0)
print_plugin_state(proc, plugin)
close_session()
