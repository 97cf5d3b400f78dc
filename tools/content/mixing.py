"""Levels of the tunes, measured on the game's own sound path.

Every figure here comes from musicrender, which plays a file through the game's sound
code (SDL2_mixer with the game's soundfont and settings) and measures what the mixer puts
out. First each part is rendered alone and its channel volume set so that the parts sit
at fixed levels against each other (the melody on top); then the whole tune's expression
controller is set so that it plays at TARGET_LUFS. An MP3 is its MIDI rendered that way,
brought to TARGET_LUFS exactly by a gain, then encoded.
"""

import os
import subprocess

import midi

TARGET_LUFS = -14.0
TOLERANCE = 0.25  # LU, for the expression search; the check allows 1 LU
PEAK_LIMIT = -1.0  # dBFS
PEAK_AIM = -1.3  # dBFS: where the notes under a peak are played softer

# How much softer a note under a peak is played: the accompaniment gives way first; the
# melody, the kick and the snare, which the charts follow, keep most of their accent.
SOFTER = 0.82
SLIGHTLY_SOFTER = 0.94
ACCOMPANIMENT = {"Bass", "Chords", "Pad", "Arpeggio", "Timpani"}
BEAT_DRUMS = {35, 36, 38, 39, 40}

# Loudness of each part played alone over the whole tune, in LUFS: the melody leads, the
# drums and bass carry the groove, the rest fills in under them.
ROLE_LEVELS = {"Lead": -15.5, "Pad": -18.0, "Chords": -19.0, "Arpeggio": -22.0, "Bass": -25.0, "Drums": -24.0,
               "Timpani": -24.0, "Double": -18.0}


class Renderer:
    def __init__(self, tool, workdir):
        self.tool = tool
        self.workdir = workdir

    def render(self, music, wav):
        subprocess.run([self.tool, "render", music, wav], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def peaks(self, wav, dbfs):
        """Times in ms where the render reaches `dbfs`."""
        out = subprocess.run([self.tool, "peaks", wav, "%.2f" % dbfs], check=True, capture_output=True,
                             text=True).stdout
        return [float(line.split()[0]) for line in out.splitlines()]

    def measure(self, wav, section_ms=()):
        out = subprocess.run([self.tool, "measure", wav] + ["%d" % ms for ms in section_ms], check=True,
                             capture_output=True, text=True).stdout
        fig = {"sections": []}
        for line in out.splitlines():
            parts = line.split()
            if parts[0] == "section":
                fig["sections"].append(float(parts[2]))
            else:
                fig[parts[0]] = float(parts[1])
        return fig


def controller_for(level_now, level_wanted, value):
    """A MIDI volume or expression value that moves a level by the difference: both
    controllers attenuate by 40 log10(value / 127) dB."""
    return max(1, min(127, int(round(value * 10 ** ((level_wanted - level_now) / 40.0)))))


def balance(seq, total, write, renderer):
    """Sets each part's channel volume from its level played alone. A part that would need
    more than the highest volume gets it from its velocities (both follow the same curve)."""
    solo_mid = os.path.join(renderer.workdir, "solo.mid")
    solo_wav = os.path.join(renderer.workdir, "solo.wav")
    wanted = {}
    for part in seq.parts:
        write(solo_mid, seq, total, parts={part.name})
        renderer.render(solo_mid, solo_wav)
        level = renderer.measure(solo_wav)["lufs"]
        wanted[part.name] = part.volume * 10 ** ((ROLE_LEVELS[part.name] - level) / 40.0)
    for part in seq.parts:
        part.volume = max(1, min(127, int(round(wanted[part.name]))))
        boost = wanted[part.name] / 127.0
        if boost > 1.0:
            part.notes = [(t, k, min(127, int(round(v * boost))), n) for t, k, v, n in part.notes]


def soften(seq, total, peaks):
    """Plays the notes that sound at a peak of the render (started in the 80 ms before it, or
    held through it) softer: a limiter that works on the score. The accompaniment gives way
    most, so the melody and the beat keep their accents."""
    grid = midi.StepGrid(seq, total)
    changed = 0
    for part in seq.parts:
        drums = part.channel == midi.DRUM_CHANNEL
        notes = []
        for tick, key, vel, length in part.notes:
            at, end = grid.ms(tick), grid.ms(tick + length)
            if any(p - 80 <= at <= p + 5 or at <= p <= end for p in peaks):
                kept = part.name == "Lead" or (drums and key in BEAT_DRUMS)
                vel = max(24, int(round(vel * (SLIGHTLY_SOFTER if kept else SOFTER))))
                changed += 1
            notes.append((tick, key, vel, length))
        part.notes = notes
    return changed


def level(seq, total, write, renderer, mid, wav):
    """Writes `mid` with the expression that brings the tune to TARGET_LUFS, the
    accompaniment softened where the render would peak over PEAK_AIM; returns the
    expression."""
    expression = 127
    for _ in range(20):
        write(mid, seq, total, expression=expression)
        renderer.render(mid, wav)
        lufs = renderer.measure(wav)["lufs"]
        if abs(lufs - TARGET_LUFS) > TOLERANCE:
            following = controller_for(lufs, TARGET_LUFS, expression)
            if following != expression:
                expression = following
                continue
        peaks = renderer.peaks(wav, PEAK_AIM)
        if not peaks and abs(lufs - TARGET_LUFS) <= TOLERANCE:
            return expression
        if not peaks or not soften(seq, total, peaks):
            break
    raise SystemExit("%s: cannot bring the tune to %.0f LUFS under %.1f dBFS (%.2f LUFS at expression %d)"
                     % (seq.title, TARGET_LUFS, PEAK_AIM, lufs, expression))


def encode_mp3(renderer, wav, mp3, workdir):
    """Brings a render to TARGET_LUFS with a gain and encodes it."""
    lufs = renderer.measure(wav)["lufs"]
    leveled = os.path.join(workdir, "leveled.wav")
    subprocess.run(["sox", "-D", wav, leveled, "gain", "%.2f" % (TARGET_LUFS - lufs)], check=True)
    subprocess.run(["lame", "--quiet", "-b", "192", "-q", "2", leveled, mp3], check=True)


def check(code, fig):
    problems = []
    if abs(fig["lufs"] - TARGET_LUFS) > 1.0:
        problems.append("loudness %.2f LUFS" % fig["lufs"])
    if fig["peak_dbfs"] > PEAK_LIMIT:
        problems.append("peak %.2f dBFS" % fig["peak_dbfs"])
    if fig["clipped"] > 0:
        problems.append("%d clipped samples" % fig["clipped"])
    if problems:
        raise SystemExit("%s: %s on the game's sound path" % (code, ", ".join(problems)))
