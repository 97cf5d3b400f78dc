"""The game's step clock, step by step: where every step of a chart starts, in whole
milliseconds from the clock's start. A step lasts 15000 / bpm ms, kept in hundredths; the
first IntervalFraction steps of every hundred (counted by the fraction counter, which a
tempo change neither resets nor advances) are one millisecond longer. A tempo entry for
step s sets the interval of step s itself. The game's own code for this is
src/play/StepClock.cpp (StepStartTimes); the test suite checks the music against it.
"""


def step_length(bpm):
    """(whole ms, hundredths) of one step at `bpm`."""
    x = 1500000 // bpm
    return x // 100, x % 100


def step_starts(tempos, total):
    """Start of steps 0..total in ms; `tempos` is [(step, bpm), ...] with (0, bpm) first."""
    base, fraction = step_length(tempos[0][1])
    counter = 0
    interval = base + (1 if counter < fraction else 0)
    upcoming = 1
    starts = [0]
    for step in range(1, total + 1):
        starts.append(starts[-1] + interval)
        if fraction > 0:
            counter = (counter + 1) % 100
        interval = base + (1 if counter < fraction else 0)
        if upcoming < len(tempos) and tempos[upcoming][0] == step:
            if tempos[upcoming][1] >= 1:
                base, fraction = step_length(tempos[upcoming][1])
                interval = base + (1 if counter < fraction else 0)
            upcoming += 1
    return starts
