ardour { ["type"] = "dsp", name = "Plindo2 Test Kicks", category = "Test", license = "MIT", author = "Plindo2 tests",
         description = "A kick every half second: a 0.7 sine falling from 160 to 50 Hz over 0.4 s" }

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

local rate = 48000
local sample = 0
local phase = 0

function dsp_init (sampleRate) rate = sampleRate end

function dsp_run (ins, outs, n_samples)
    local left, right = outs[1]:array (), outs[2]:array ()

    for i = 1, n_samples do
        local t = (sample % (rate / 2)) / rate
        if t == 0 then phase = 0 end
        local value = 0
        if t < 0.4 then value = 0.7 * math.exp (-t / 0.25) * math.sin (phase) end
        phase = phase + 2 * math.pi * (50 + 110 * math.exp (-t / 0.03)) / rate
        left[i], right[i] = value, value
        sample = sample + 1
    end
end
