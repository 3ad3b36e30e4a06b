-- A headless Ardour session: a track playing a steady tone through the LV2 set to the
-- "Kick Trigger (side-chain)" preset, and a kick track whose send feeds the plug-in's
-- side-chain (only when SIDECHAIN=1). Prints how many of 300 meter readings (10 ms
-- apart) fell half a decibel or more below the loudest.
io.stdout:setvbuf ("no")
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (os.getenv ("SESSION_DIR"), "sidechain", 48000), "no session")

local ok, err = pcall (function ()
    local withSideChain = os.getenv ("SIDECHAIN") == "1"
    local music, kicks
    for track in Session:new_audio_track (2, 2, nil, 2, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):iter () do
        if music == nil then music = track else kicks = track end
    end

    local kickSource = ARDOUR.LuaAPI.new_luaproc (Session, "Plindo2 Test Kicks")
    local toneSource = ARDOUR.LuaAPI.new_luaproc (Session, "Plindo2 Test Tone")
    assert (not kickSource:isnil () and not toneSource:isnil (), "the test's sources are not installed")
    kicks:add_processor_by_index (kickSource, 0, nil, true)
    music:add_processor_by_index (toneSource, 0, nil, true)

    local plugin = ARDOUR.LuaAPI.new_plugin (Session, os.getenv ("PLUGIN_URI"), ARDOUR.PluginType.LV2, "")
    assert (not plugin:isnil (), "the LV2 was not found")
    music:add_processor_by_index (plugin, 1, nil, true)
    local insert = plugin:to_insert ()
    local preset = insert:plugin (0):preset_by_label ("Kick Trigger (side-chain)")
    assert (preset and insert:plugin (0):load_preset (preset), "the preset did not load")

    if withSideChain then
        assert (music:add_sidechain (plugin), "no side-chain")
        local sideChain = insert:sidechain_input ()
        local send = ARDOUR.LuaAPI.new_send (Session, kicks, kicks:main_outs ()):to_send ()
        for channel = 0, 1 do
            send:output ():audio (channel):connect (sideChain:audio (channel):name ())
        end
        send:activate ()
        print ("plug-in inputs", insert:natural_input_streams ():n_audio ())
    end

    Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep (500000)
    local readings = {}
    for i = 1, 300 do
        ARDOUR.LuaAPI.usleep (10000)
        readings[i] = music:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak0dB)
    end
    local loudest = -math.huge
    for _, level in ipairs (readings) do loudest = math.max (loudest, level) end
    local dipped = 0
    for _, level in ipairs (readings) do if level <= loudest - 0.5 then dipped = dipped + 1 end end
    print (string.format ("rolling %s loudest %.2f dB dipped %d", tostring (Session:transport_rolling ()), loudest, dipped))
end)

if not ok then print ("error: " .. tostring (err)) end
