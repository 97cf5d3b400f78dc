"""The three sound effects, synthesised: 16-bit PCM, mono, 44.1 kHz.

01.wav  cursor tick: a short, bright click of a high square-ish tone.
02.wav  decide chime: two bell partials rising a fifth, ringing out.
03.wav  list blip: a quick upward sine sweep.
"""

import math
import struct
import wave

RATE = 44100


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.85 * 32767 / peak  # leave headroom; never clip
    frames = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def envelope(t, attack, decay):
    """Linear attack, exponential decay (decay = time constant in seconds)."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def cursor_tick():
    n = int(0.045 * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        tone = math.sin(2 * math.pi * 2400 * t) + 0.35 * math.sin(2 * math.pi * 7200 * t)
        out.append(tone * envelope(t, 0.001, 0.008) * (1 - i / n))
    return out


def decide_chime():
    n = int(0.55 * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        s = 0.0
        for start, freq in ((0.0, 1046.5), (0.07, 1568.0)):
            if t >= start:
                u = t - start
                env = envelope(u, 0.002, 0.16)
                s += env * (math.sin(2 * math.pi * freq * u)
                            + 0.4 * math.sin(2 * math.pi * 2 * freq * u) * math.exp(-u / 0.05)
                            + 0.15 * math.sin(2 * math.pi * 3.01 * freq * u) * math.exp(-u / 0.03))
        out.append(s * (1 - i / n) ** 0.5)
    return out


def list_blip():
    n = int(0.07 * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = 520 + 900 * (i / n)
        phase += 2 * math.pi * freq / RATE
        out.append(math.sin(phase) * envelope(t, 0.003, 0.03) * (1 - i / n))
    return out


def make_effects(wav_dir):
    write_wav(wav_dir + "/01.wav", cursor_tick())
    write_wav(wav_dir + "/02.wav", decide_chime())
    write_wav(wav_dir + "/03.wav", list_blip())
