-- Ardour, headless: reopens the session that record.lua saved and prints the
-- plug-in's preset name and control values, as record.lua printed them.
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
print("loaded: " .. plugin:last_preset().label)
-- Ports by index; get_processor_param counts the control inputs only.
local control = 0
for port = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
        print(string.format("control %s: %.9g", plugin:parameter_label(port), ARDOUR.LuaAPI.get_processor_param(proc, control)))
        control = control + 1
    end
end
close_session()
