-- Shared by record.lua and reopen.lua, which the check runs with this file in
-- front of them: the plug-in's preset name and control values, one a line,
-- in the form the check compares between the two.
function print_plugin_state(proc, plugin)
    print("loaded: " .. plugin:last_preset().label)
    -- Ports by index; get_processor_param counts the control inputs only,
    -- and of a VST3 also the one DPF hides (its program), which is left out.
    local vst3 = os.getenv("PLUGIN_TYPE") == "VST3"
    local control = 0
    for port = 0, plugin:parameter_count() - 1 do
        if vst3 and plugin:parameter_label(port) == "hidden" then
            control = control + 1
        elseif plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
            print(string.format("control %s: %.9g", plugin:parameter_label(port), ARDOUR.LuaAPI.get_processor_param(proc, control)))
            control = control + 1
        end
    end
end

