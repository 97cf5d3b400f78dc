"""Lanes a player can learn.

Every note has a lane it leans to (its anchor: the melody's pitch ranked among the
melody of the four bars around it, a drum hit beside it), and the lanes are then chosen
section by section, all notes of a section at once (a shortest path over the two last
lanes), against costs:

- a lane never repeats within two steps, and notes an eighth or less apart never leap
  more than two lanes (three above level 5); back-to-back sixteenths leaping three lanes
  cost a lot;
- lanes of close notes (gaps of at most two steps) keep going the way they went: a
  stair reads, a zigzag does not, unless the melody itself turns there (a trill);
- when two melody notes move in pitch, the lane moves the same way;
- a note of a returning chorus or verse that repeats a note of the first one (same place
  in the section, same pitch in the section's key) takes that note's lane, so a hook is
  played with the same fingers every time it comes back;
- a small cost per lane keeps every lane between a tenth and three tenths of the notes.
"""

INF = float("inf")


def templates(seq, melody, chosen):
    """step -> the earlier step whose lane it should repeat: the notes of every returning
    chorus and verse that repeat the first one's melody (the section's best transposition)."""
    spb = 4 * seq.meter
    out = {}
    for kind in ("chorus", "verse"):
        spans = [(first * spb, (first + bars) * spb) for k, first, bars in seq.sections if k == kind]
        if len(spans) < 2:
            continue
        a0, b0 = spans[0]
        base = {s - a0: melody[s][0] for s in melody if a0 <= s < b0}
        for a, b in spans[1:]:
            later = {s - a: melody[s][0] for s in melody if a <= s < b}
            best = max(range(-12, 13), key=lambda d: (sum(1 for s, k in later.items() if base.get(s) == k - d), -abs(d)))
            for s, k in later.items():
                if s < b0 - a0 and base.get(s) == k - best and a0 + s in chosen and a + s in chosen:
                    out[a + s] = a0 + s
    return out


def choose(steps, anchors, pitches, level, fixed, bias, sections):
    """Lanes for `steps` (sorted), section by section. anchors: lane (float) per note;
    pitches: melody pitch per note or None; fixed: index -> index of an earlier note whose
    lane this one should repeat; bias: extra cost per lane 1..5."""
    widest = 2 if level <= 5 else 3
    n = len(steps)
    lanes = [0] * n

    def cost_note(i, p2, p1, lane):
        """Cost of note i on `lane` after notes i-2 on p2 and i-1 on p1 (0: none)."""
        c = abs(lane - anchors[i]) + bias[lane]
        if i in fixed and lanes[fixed[i]] and lanes[fixed[i]] != lane:
            c += 8.0
        if i >= 1 and p1:
            gap = steps[i] - steps[i - 1]
            if gap <= 2:
                if lane == p1 or abs(lane - p1) > widest:
                    return INF
                if gap == 1 and abs(lane - p1) >= 3:
                    c += 6.0
            if pitches[i] is not None and pitches[i - 1] is not None and pitches[i] != pitches[i - 1]:
                if lane == p1:
                    c += 0.8
                elif (lane > p1) != (pitches[i] > pitches[i - 1]):
                    c += 1.2
            if i >= 2 and p2:
                if steps[i] - steps[i - 2] <= 2 and lane == p2:
                    return INF
                close = steps[i] - steps[i - 1] <= 2 and steps[i - 1] - steps[i - 2] <= 2
                if close and (p1 - p2) * (lane - p1) < 0:
                    turns = (None not in (pitches[i], pitches[i - 1], pitches[i - 2])
                             and (pitches[i - 1] - pitches[i - 2]) * (pitches[i] - pitches[i - 1]) < 0)
                    c += 2.4 if turns else 3.2
        return c

    for a, b in sections:
        idx = [i for i in range(n) if a <= steps[i] < b]
        if not idx:
            continue
        first = idx[0]
        # state: (lane of the note before, lane of this note) -> (cost, back pointer)
        p2 = lanes[first - 2] if first >= 2 else 0
        p1 = lanes[first - 1] if first >= 1 else 0
        layers = []
        states = {}
        for lane in range(1, 6):
            c = cost_note(first, p2, p1, lane)
            if c < INF:
                states[(p1, lane)] = (c, None)
        layers.append(states)
        for i in idx[1:]:
            nxt = {}
            for (q1, q), (c0, _) in states.items():
                for lane in range(1, 6):
                    c = cost_note(i, q1, q, lane)
                    if c == INF:
                        continue
                    key = (q, lane)
                    if key not in nxt or c0 + c < nxt[key][0]:
                        nxt[key] = (c0 + c, (q1, q))
            if not nxt:  # nothing fits the hard rules: let this note go anywhere
                nxt = {(q, lane): (c0 + 50 + abs(lane - anchors[i]), (q1, q))
                       for (q1, q), (c0, _) in states.items() for lane in range(1, 6) if lane != q}
            states = nxt
            layers.append(states)
        key = min(states, key=lambda k: states[k][0])
        for pos in range(len(idx) - 1, -1, -1):
            lanes[idx[pos]] = key[1]
            key = layers[pos][key][1]
    return lanes


def assign(steps, anchors, pitches, level, fixed, sections):
    """Lanes for the notes, with the per-lane costs tuned until every lane holds between
    a tenth and three tenths of the notes."""
    bias = [0.0] * 6
    best = None
    for _ in range(40):
        lanes = choose(steps, anchors, pitches, level, fixed, bias, sections)
        shares = [lanes.count(c) / len(lanes) for c in range(6)]
        off = sum(max(0.0, 0.11 - shares[c]) + max(0.0, shares[c] - 0.29) for c in range(1, 6))
        if best is None or off < best[0]:
            best = (off, lanes)
        if off == 0:
            break
        for c in range(1, 6):
            if shares[c] > 0.27:
                bias[c] += 0.1
            elif shares[c] < 0.13:
                bias[c] -= 0.1
    return best[1]
