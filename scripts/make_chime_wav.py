#!/usr/bin/env python3
"""Writes resources/sounds/chime.wav, the reception chime: two soft bell tones (E6, then C6),
each with a quick attack and an exponential decay, 16-bit mono PCM at 22,050 Hz, about 0.7 s.
The WAV is committed; this script only documents how it was made and remakes it on demand."""
import math
import os
import struct
import wave

RATE = 22050
TONES = [(1318.51, 0.00, 0.45), (1046.50, 0.22, 0.50)]  # frequency in Hz, start and length in s
LENGTH = 0.72
PEAK = 0.38 * 32767


def sample(t: float) -> float:
    value = 0.0
    for freq, start, length in TONES:
        local = t - start
        if local < 0 or local > length:
            continue
        attack = min(1.0, local / 0.006)
        decay = math.exp(-local * 6.5)
        release = min(1.0, (length - local) / 0.03)
        # A bell: the fundamental with a little of its octave and twelfth.
        tone = (math.sin(2 * math.pi * freq * local) + 0.25 * math.sin(4 * math.pi * freq * local) +
                0.08 * math.sin(6 * math.pi * freq * local))
        value += attack * decay * release * tone / 1.33
    return value


def main() -> None:
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sounds", "chime.wav")
    frames = bytearray()
    for i in range(int(RATE * LENGTH)):
        v = max(-32767, min(32767, int(round(sample(i / RATE) * PEAK))))
        frames += struct.pack("<h", v)
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
