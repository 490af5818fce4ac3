-- Ardour, headless: a session with a mono track holding the plug-in and one
-- of its factory presets, and a few seconds recorded from the Dummy
-- backend's sweep generator, saved. Prints what it finds, one fact a line.
-- Run as: ardour7-lua record.lua, with SESSION_DIR, SESSION_NAME, PLUGIN_URI
-- (for a VST3, its name), PLUGIN_TYPE (LV2 or VST3) and PRESET_LABEL in the
-- environment.
local dir, name = os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME")
local uri, presetLabel = os.getenv("PLUGIN_URI"), os.getenv("PRESET_LABEL")
local pluginType = ARDOUR.PluginType[os.getenv("PLUGIN_TYPE") or "LV2"]

ARDOUR.config():set_hide_dummy_backend(false)
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no Dummy backend")
backend:set_device_name("Sine Sweep Swell")
backend:set_sample_rate(48000)
backend:set_buffer_size(1024)
assert(AudioEngine:start(false) == 0, "the engine did not start")
assert(load_session(dir, name), "cannot load the session")

local track = Session:new_audio_track(1, 1, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
-- As for tracks made in Ardour's window: the plug-in's second output is dropped.
track:set_strict_io(true)
local proc = ARDOUR.LuaAPI.new_plugin(Session, uri, pluginType, "")
assert(not proc:isnil(), "plug-in not found: " .. uri)
print("found: " .. proc:name())
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add the plug-in")
local plugin = proc:to_insert():plugin(0)

-- An LV2's presets are listed from its data; a VST3's come from the instance
-- (its program list), which Ardour lists nowhere Lua reads: those of
-- PRESET_LABELS ("|" between them) that it finds there count.
local presets = 0
for preset in plugin:get_info():get_presets(false):iter() do
    presets = presets + 1
    print("preset: " .. preset.label)
end
if presets == 0 then
    for label in string.gmatch(os.getenv("PRESET_LABELS") or "", "[^|]+") do
        local found = plugin:preset_by_label(label)
        if found and found.valid then
            presets = presets + 1
            print("preset: " .. label)
        end
    end
end
print("presets: " .. presets)

for i = 0, plugin:parameter_count() - 1 do
    if os.getenv("PLUGIN_TYPE") == "VST3" then print("parameter: " .. plugin:parameter_label(i)) end
    if plugin:parameter_label(i) == "Curve" then
        local _, pd = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
        local labels = 0
        for label, value in pairs(ARDOUR.LuaAPI.desc_scale_points(pd[2])) do
            labels = labels + 1
            print(string.format("curve label: %d %s", math.floor(value), label))
        end
        print("curve labels: " .. labels)
    end
end

local preset = plugin:preset_by_label(presetLabel)
assert(preset and preset.valid, "no preset " .. presetLabel)
assert(plugin:load_preset(preset), "cannot load " .. presetLabel)
print_plugin_state(proc, plugin)

-- A take, recorded for real: the input is whatever the generator gave.
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(4000000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
Session:disable_record(false, false)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep(200000)
-- Played as recorded: a region's default fades would shape its ends.
for region in track:playlist():region_list():iter() do
    local audio = region:to_audioregion()
    audio:set_fade_in_active(false)
    audio:set_fade_out_active(false)
end
print("recorded: " .. track:playlist():region_list():size() .. " region")
Session:save_state("", false, false, false, false, false)
close_session()
