ardour { ["type"] = "dsp", name = "Plindo2 Test Tone", category = "Test", license = "MIT", author = "Plindo2 tests",
         description = "A steady 300 Hz tone at -10 dBFS" }

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

local rate = 48000
local phase = 0

function dsp_init (sampleRate) rate = sampleRate end

function dsp_run (ins, outs, n_samples)
    local left, right = outs[1]:array (), outs[2]:array ()

    for i = 1, n_samples do
        local value = 0.3 * math.sin (phase)
        phase = phase + 2 * math.pi * 300 / rate
        left[i], right[i] = value, value
    end
end
