"""A small fixed pseudo-random generator, so the content never depends on Python's own."""


class Rng:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state

    def uniform(self, a=0.0, b=1.0):
        return a + (b - a) * (self.next() >> 8) / float(1 << 24)

    def randint(self, a, b):
        return a + (self.next() >> 16) % (b - a + 1)

    def choice(self, items):
        return items[(self.next() >> 16) % len(items)]

    def weighted(self, pairs):
        """Picks from [(weight, item), ...]."""
        total = sum(w for w, _ in pairs)
        r = self.uniform(0, total)
        for w, item in pairs:
            r -= w
            if r < 0:
                return item
        return pairs[-1][1]
