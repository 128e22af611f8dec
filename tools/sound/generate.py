#!/usr/bin/env python3
"""Synthesises the game's sound clips and its music loop into 16-bit mono WAV files.

Writes Sounds/<Name>.wav for every sound effect, Music/MainScene.wav and the clip catalog
Sounds/Clips.json (name, asset path, length in seconds, streamed or not) into the asset folder.
Only the standard library is used and the output is the same on every run.

    python3 tools/sound/generate.py [--out ASSET_DIR]
"""
import argparse
import array
import functools
import json
import math
import os
import struct
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SR = 22050
DT = 1.0 / SR
TAU = 2.0 * math.pi


# ---------------------------------------------------------------- building blocks

class Rng:
    """xorshift32: the one noise source, seeded per clip."""

    def __init__(self, seed):
        self.s = (seed * 2654435761) & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s

    def uniform(self):  # [0, 1)
        return self.next() / 4294967296.0

    def signed(self):  # [-1, 1)
        return self.next() / 2147483648.0 - 1.0


def samples(seconds):
    return int(round(seconds * SR))


class Clip:
    """A mono buffer. A looping clip wraps what runs past its end back to its start."""

    def __init__(self, seconds, loop=False):
        self.n = samples(seconds)
        self.s = [0.0] * self.n
        self.loop = loop

    def mix(self, at, sound, gain=1.0):
        start = samples(at) % self.n if self.loop else samples(at)
        s, done = self.s, 0
        while done < len(sound) and start < self.n:
            end = min(self.n, start + len(sound) - done)
            part = sound[done:done + end - start]
            s[start:end] = [x + y * gain for x, y in zip(s[start:end], part)]
            done += end - start
            start = 0 if self.loop else self.n


@functools.lru_cache(maxsize=None)
def note(dur, freq, parts=((1.0, 1.0, 1.0),), attack=0.004, release=0.01, glide=1.0, vibrato=(0.0, 0.0)):
    """A tone of `dur` seconds. parts: (frequency ratio, amplitude, decay time constant in seconds).
    glide: the frequency at the end over the one at the start (exponential); vibrato: (Hz, depth)."""
    n = samples(dur)
    out = [0.0] * n
    phases = [0.0] * len(parts)
    amps = [a for _, a, _ in parts]
    decays = [math.exp(-DT / d) for _, _, d in parts]
    ratios = [r for r, _, _ in parts]
    log_glide = math.log(glide) / dur if glide != 1.0 else 0.0
    vib_hz, vib_depth = vibrato
    na, nr = max(1, samples(attack)), max(1, samples(release))
    for i in range(n):
        t = i * DT
        f = freq
        if log_glide:
            f *= math.exp(log_glide * t)
        if vib_depth:
            f *= 1.0 + vib_depth * math.sin(TAU * vib_hz * t)
        step = TAU * f * DT
        v = 0.0
        for k in range(len(ratios)):
            phases[k] += step * ratios[k]
            v += amps[k] * math.sin(phases[k])
            amps[k] *= decays[k]
        if i < na:
            v *= i / na
        if i >= n - nr:
            v *= (n - i) / nr
        out[i] = v
    return tuple(out)  # shared between callers through the cache: read only


def harmonic(count, rolloff=1.0, decay=10.0, odd=False):
    """Parts of a harmonic tone: amplitudes 1/k^rolloff, all with one decay."""
    ks = range(1, 2 * count, 2) if odd else range(1, count + 1)
    return tuple((float(k), 1.0 / k ** rolloff, decay) for k in ks)


BELL = ((1.0, 1.0, 0.5), (2.0, 0.45, 0.3), (2.76, 0.35, 0.22), (5.4, 0.2, 0.1), (8.93, 0.1, 0.06))
CHIME = ((1.0, 1.0, 0.28), (2.0, 0.3, 0.14), (3.0, 0.15, 0.08), (4.2, 0.08, 0.04))
MARIMBA = ((1.0, 1.0, 0.22), (4.0, 0.25, 0.04), (10.0, 0.06, 0.015))


def noise(rng, dur, low=None, high=None, attack=0.002, release=0.01, envelope=None):
    """White noise band-limited by one-pole filters: `high` is the low-pass corner, `low` the
    high-pass corner (Hz). envelope(t) shapes it when given."""
    n = samples(dur)
    out = [0.0] * n
    a_lp = 1.0 - math.exp(-TAU * high * DT) if high else 1.0
    a_hp = 1.0 - math.exp(-TAU * low * DT) if low else 0.0
    lp = hp = lp2 = 0.0
    na, nr = max(1, samples(attack)), max(1, samples(release))
    for i in range(n):
        x = rng.signed()
        lp += a_lp * (x - lp)
        lp2 += a_lp * (lp - lp2)  # second pole: a gentler top end
        v = lp2
        if a_hp:
            hp += a_hp * (v - hp)
            v -= hp
        if envelope:
            v *= envelope(i * DT)
        if i < na:
            v *= i / na
        if i >= n - nr:
            v *= (n - i) / nr
        out[i] = v
    return out


def swept_noise(rng, dur, f0, f1, q=0.7, envelope=None):
    """Noise through a resonant band-pass whose centre glides from f0 to f1 (a whoosh)."""
    n = samples(dur)
    out = [0.0] * n
    low = band = 0.0
    for i in range(n):
        t = i * DT
        fc = f0 * (f1 / f0) ** (t / dur)
        f = 2.0 * math.sin(math.pi * min(fc, SR / 6) * DT)
        x = rng.signed()
        high = x - low - q * band
        band += f * high
        low += f * band
        v = band * 0.5
        if envelope:
            v *= envelope(t)
        out[i] = v
    return out


def looped_noise(rng, dur, high, low=None):
    """Filtered noise whose end runs seamlessly into its start: the filters run over two periods and
    the second is kept."""
    n = samples(dur)
    raw = [rng.signed() for _ in range(n)]
    a_lp = 1.0 - math.exp(-TAU * high * DT)
    a_hp = 1.0 - math.exp(-TAU * low * DT) if low else 0.0
    lp = lp2 = hp = 0.0
    out = [0.0] * n
    for rep in range(2):
        for i in range(n):
            lp += a_lp * (raw[i] - lp)
            lp2 += a_lp * (lp - lp2)
            v = lp2
            if a_hp:
                hp += a_hp * (v - hp)
                v -= hp
            if rep:
                out[i] = v
    return out


def envelope(points):
    """Piecewise-linear envelope from (time, level) points."""
    def at(t):
        if t <= points[0][0]:
            return points[0][1]
        for (t0, v0), (t1, v1) in zip(points, points[1:]):
            if t <= t1:
                return v0 + (v1 - v0) * (t - t0) / (t1 - t0) if t1 > t0 else v1
        return points[-1][1]
    return at


def hz(name):
    """'A4' -> 440 Hz; sharps as 'C#5'."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]] + (1 if name[1] == "#" else 0)
    octave = int(name[2:] if name[1] == "#" else name[1:])
    return 440.0 * 2.0 ** ((semis + 12 * (octave - 4)) / 12.0)


def finish(clip, peak):
    """Scales the clip to the given peak; a one-shot gets short fades so it never clicks."""
    s = clip.s
    if not clip.loop:
        fade = min(samples(0.004), clip.n // 4)
        for i in range(fade):
            s[i] *= i / fade
            s[-1 - i] *= i / fade
    top = max(abs(v) for v in s) or 1.0
    k = peak / top
    return [v * k for v in s]


# ---------------------------------------------------------------- sound effects

def get_income(rng):
    c = Clip(0.55)
    c.mix(0.0, note(0.14, hz("B5"), CHIME), 0.7)
    c.mix(0.07, note(0.48, hz("E6"), CHIME))
    c.mix(0.07, noise(rng, 0.02, low=4000, high=9000), 0.15)
    return finish(c, 0.7)


def building_hammer(rng):
    c = Clip(1.6, loop=True)
    metal = ((1.0, 1.0, 0.09), (2.41, 0.6, 0.07), (3.93, 0.4, 0.05), (5.33, 0.25, 0.03))
    for at, pitch, gain in [(0.0, 620, 1.0), (0.4, 600, 0.85), (0.8, 640, 1.0), (1.05, 610, 0.6)]:
        c.mix(at, note(0.3, pitch, metal, attack=0.001), gain)
        c.mix(at, noise(rng, 0.05, low=1800, high=7000, attack=0.0005, release=0.04), 0.6 * gain)
        c.mix(at, note(0.12, 110, ((1.0, 1.0, 0.04),), attack=0.001, glide=0.6), 0.8 * gain)
    return finish(c, 0.6)


def build_complete(rng):
    c = Clip(1.2)
    for i, name in enumerate(["C5", "E5", "G5", "C6"]):
        dur = 0.7 if i == 3 else 0.25
        c.mix(0.08 * i, note(dur, hz(name), MARIMBA if i < 3 else CHIME), 0.8)
    c.mix(0.24, note(0.9, hz("E6"), BELL), 0.3)
    c.mix(0.24, note(0.9, hz("G6"), BELL), 0.25)
    c.mix(0.0, swept_noise(rng, 0.4, 600, 5000, envelope=envelope([(0, 0), (0.3, 1), (0.4, 0)])), 0.5)
    for k in range(6):
        c.mix(0.3 + 0.09 * k, note(0.15, 2600 + 700 * ((k * 3) % 5), ((1.0, 1.0, 0.05),)), 0.15)
    return finish(c, 0.75)


def security_unlock(rng):
    c = Clip(0.7)
    c.mix(0.0, noise(rng, 0.012, low=2500, high=9000, attack=0.0005, release=0.008), 0.8)
    c.mix(0.05, noise(rng, 0.03, low=800, high=4000, attack=0.0005, release=0.02), 0.7)
    c.mix(0.05, note(0.06, 330, ((1.0, 1.0, 0.02), (2.7, 0.5, 0.01)), attack=0.0005), 0.5)
    c.mix(0.12, note(0.25, hz("G5"), CHIME), 0.6)
    c.mix(0.24, note(0.45, hz("D6"), CHIME), 0.7)
    return finish(c, 0.7)


def security_complete(rng):
    c = Clip(0.4)
    beep = ((1.0, 1.0, 1.0), (3.0, 0.2, 1.0))
    c.mix(0.0, note(0.08, 1760, beep, attack=0.003, release=0.015), 0.8)
    c.mix(0.12, note(0.16, 2093, beep, attack=0.003, release=0.06), 0.8)
    return finish(c, 0.55)


def buy_ticket_complete(rng):
    c = Clip(0.6)
    c.mix(0.0, noise(rng, 0.025, low=1500, high=8000, attack=0.0005, release=0.02), 0.8)
    c.mix(0.03, noise(rng, 0.09, low=200, high=1200, attack=0.002, release=0.06), 0.5)
    ching = ((1.0, 1.0, 0.25), (1.5, 0.5, 0.2), (2.63, 0.3, 0.1), (4.1, 0.15, 0.05))
    c.mix(0.09, note(0.5, 2637, ching, attack=0.001), 0.8)
    c.mix(0.09, note(0.5, 3520, ching, attack=0.001), 0.4)
    return finish(c, 0.7)


def transport_change_model(rng):
    c = Clip(1.0)
    c.mix(0.0, swept_noise(rng, 0.7, 300, 6000, envelope=envelope([(0, 0), (0.5, 1), (0.7, 0)])), 0.8)
    c.mix(0.0, note(0.6, 400, harmonic(3, 1.5), attack=0.05, release=0.2, glide=4.0), 0.35)
    for i, name in enumerate(["C6", "E6", "G6"]):
        c.mix(0.55 + 0.05 * i, note(0.42, hz(name), CHIME), 0.45)
    return finish(c, 0.7)


def manager_start_work(rng):
    c = Clip(0.65)
    brass = harmonic(6, 1.2, decay=3.0)
    c.mix(0.0, note(0.12, hz("G5"), brass, attack=0.015, release=0.03), 0.6)
    c.mix(0.14, note(0.48, hz("C6"), brass, attack=0.02, release=0.2, vibrato=(6.0, 0.006)), 0.7)
    c.mix(0.14, note(0.48, hz("E5"), brass, attack=0.02, release=0.2), 0.35)
    return finish(c, 0.65)


def shop_build_ui(rng):
    c = Clip(0.15)
    c.mix(0.0, note(0.06, 900, ((1.0, 1.0, 0.03),), attack=0.001, release=0.01, glide=0.55), 1.0)
    c.mix(0.0, noise(rng, 0.006, low=3000, high=10000, attack=0.0005, release=0.004), 0.4)
    return finish(c, 0.6)


def diamond_effect(rng):
    c = Clip(0.9)
    scale = [hz(n) for n in ["E6", "G6", "A6", "B6", "D7", "E7"]]
    for k in range(11):
        at = 0.05 * k + 0.02 * rng.uniform()
        f = scale[rng.next() % len(scale)]
        c.mix(at, note(0.25, f, ((1.0, 1.0, 0.07), (2.0, 0.3, 0.03))), 0.5 + 0.3 * rng.uniform())
    c.mix(0.0, swept_noise(rng, 0.8, 3000, 9000, envelope=envelope([(0, 0), (0.2, 1), (0.8, 0)])), 0.25)
    return finish(c, 0.6)


def station_upgrade_tip(rng):
    c = Clip(0.45)
    c.mix(0.0, note(0.2, hz("D6"), CHIME), 0.6)
    c.mix(0.09, note(0.36, hz("A6"), CHIME), 0.7)
    return finish(c, 0.6)


def station_upgrade(rng):
    c = Clip(1.5)
    brass = harmonic(7, 1.1, decay=2.0)
    for i, name in enumerate(["C5", "E5", "G5"]):
        c.mix(0.11 * i, note(0.12, hz(name), brass, attack=0.01, release=0.03), 0.5)
    for name in ["C5", "E5", "G5", "C6"]:
        c.mix(0.36, note(1.0, hz(name), brass, attack=0.02, release=0.4, vibrato=(5.5, 0.004)), 0.35)
    c.mix(0.36, noise(rng, 1.1, low=5000, high=10000, release=0.8,
                      envelope=envelope([(0, 1), (1.1, 0)])), 0.3)
    c.mix(0.36, note(0.3, 70, ((1.0, 1.0, 0.1),), attack=0.002, glide=0.7), 0.6)
    return finish(c, 0.8)


def repair(rng):
    c = Clip(2.0)
    tick = ((1.0, 1.0, 0.012), (2.3, 0.6, 0.008))
    for stroke in range(4):
        base = 0.5 * stroke
        for k in range(12):
            at = base + 0.028 * k
            c.mix(at, noise(rng, 0.008, low=2500, high=9000, attack=0.0003, release=0.006), 0.6)
            c.mix(at, note(0.02, 1900 + 40 * (k % 3), tick, attack=0.0003), 0.3)
        c.mix(base + 0.38, note(0.18, 700, ((1.0, 1.0, 0.05), (2.6, 0.5, 0.03)), attack=0.001), 0.35)
    return finish(c, 0.55)


def repair_complete(rng):
    c = Clip(0.7)
    c.mix(0.0, note(0.6, hz("A5"), BELL, attack=0.001), 0.7)
    c.mix(0.1, note(0.5, hz("E6"), CHIME), 0.5)
    c.mix(0.18, note(0.5, hz("A6"), CHIME), 0.4)
    return finish(c, 0.7)


def parking_lot(rng):
    c = Clip(4.0, loop=True)
    rumble = looped_noise(rng, 4.0, high=180, low=25)
    n = c.n
    for i in range(n):
        t = i * DT
        # an idling engine: low hum pulsing at its firing rate, and one car passing per loop
        swell = 0.5 + 0.5 * math.cos(TAU * (t - 2.0) / 4.0)
        c.s[i] = rumble[i] * (0.6 + 0.9 * swell) + 0.2 * math.sin(TAU * 42 * t) * (0.7 + 0.3 * math.sin(TAU * 12 * t))
    c.mix(1.2, note(0.2, 70, ((1.0, 1.0, 0.05), (2.3, 0.4, 0.03)), attack=0.001), 0.8)  # a door
    c.mix(3.1, note(0.35, 415, harmonic(5, 1.0), attack=0.01, release=0.05), 0.07)  # a distant honk
    return finish(c, 0.45)


def honk(rng):
    c = Clip(0.5)
    horn = harmonic(8, 1.0)
    for at, dur in [(0.0, 0.16), (0.22, 0.26)]:
        c.mix(at, note(dur, 415, horn, attack=0.008, release=0.03), 0.5)
        c.mix(at, note(dur, 523, horn, attack=0.008, release=0.03), 0.4)
    s = c.s
    lp = 0.0
    a = 1.0 - math.exp(-TAU * 2500 * DT)
    for i in range(c.n):  # soften the buzz
        lp += a * (s[i] - lp)
        s[i] = lp
    return finish(c, 0.7)


def train_in(rng):
    c = Clip(2.6)
    c.mix(0.0, noise(rng, 2.6, low=30, high=300, release=0.4,
                     envelope=envelope([(0, 0.1), (1.6, 1.0), (2.6, 0.6)])), 0.9)
    for k in range(4):
        c.mix(0.35 * k, note(0.5, 1320, BELL, attack=0.001), 0.35)
    squeal = note(0.9, 2900, ((1.0, 1.0, 2.0), (2.0, 0.2, 2.0)), attack=0.2, release=0.3, vibrato=(7.0, 0.01))
    c.mix(1.6, squeal, 0.12)
    return finish(c, 0.7)


def train_out(rng):
    c = Clip(2.6)
    whistle = envelope([(0, 0), (0.08, 1), (0.7, 0.8), (0.85, 0)])
    for f in (740, 880):
        c.mix(0.0, note(0.85, f, harmonic(3, 2.0), attack=0.06, release=0.15), 0.3)
    c.mix(0.0, noise(rng, 0.85, low=1500, high=5000, envelope=whistle), 0.15)
    t, gap = 0.5, 0.32
    while t < 2.5:
        fade = max(0.0, 1.0 - (t - 0.5) / 2.1)
        c.mix(t, noise(rng, 0.12, low=80, high=900, attack=0.005, release=0.08), 0.6 * fade + 0.15)
        t += gap
        gap = max(0.14, gap * 0.9)
    return finish(c, 0.7)


def high_train_in(rng):
    c = Clip(2.2)
    for i, name in enumerate(["E5", "C5", "G4"]):
        c.mix(0.3 * i, note(0.7, hz(name), CHIME), 0.5)
    whoosh = envelope([(0, 0), (1.1, 1), (1.6, 0.7), (2.2, 0)])
    c.mix(0.1, swept_noise(rng, 2.1, 1800, 500, envelope=whoosh), 0.9)
    c.mix(0.3, note(1.9, 240, harmonic(3, 1.5), attack=0.6, release=0.6, glide=0.8), 0.12)
    return finish(c, 0.7)


def ship_out(rng):
    c = Clip(2.6)
    horn = harmonic(10, 0.9)
    for f, g in [(98, 0.6), (147, 0.4)]:
        c.mix(0.0, note(2.3, f, horn, attack=0.15, release=0.5, vibrato=(3.0, 0.003)), g)
    c.mix(0.0, noise(rng, 2.6, low=60, high=400, release=0.5,
                     envelope=envelope([(0, 0.3), (2.6, 0.6)])), 0.25)
    s = c.s
    lp = 0.0
    a = 1.0 - math.exp(-TAU * 1200 * DT)
    for i in range(c.n):
        lp += a * (s[i] - lp)
        s[i] = lp
    return finish(c, 0.75)


def plane(rng, rising):
    c = Clip(2.6)
    if rising:
        shape = envelope([(0, 0.2), (1.2, 1.0), (2.6, 0.0)])
        f0, f1, w0, w1 = 500, 3000, 1500, 3600
    else:
        shape = envelope([(0, 0.0), (1.3, 1.0), (2.6, 0.15)])
        f0, f1, w0, w1 = 3000, 500, 3400, 1400
    c.mix(0.0, swept_noise(rng, 2.6, f0, f1, q=1.0, envelope=shape), 1.0)
    c.mix(0.0, noise(rng, 2.6, low=40, high=250, envelope=shape), 0.9)
    whine = note(2.6, w0, ((1.0, 1.0, 10.0), (1.5, 0.3, 10.0)), attack=0.4, release=0.6, glide=w1 / w0)
    c.mix(0.0, [v * shape(i * DT) for i, v in enumerate(whine)], 0.06)
    return finish(c, 0.7)


def rocket(rng):
    c = Clip(3.0)
    roar = envelope([(0, 0), (0.4, 1.0), (2.2, 0.9), (3.0, 0)])
    c.mix(0.0, noise(rng, 3.0, low=25, high=350, envelope=roar), 1.0)
    c.mix(0.0, swept_noise(rng, 3.0, 300, 2500, q=1.2, envelope=roar), 0.5)
    for k in range(40):  # crackle
        at = 0.3 + 2.4 * rng.uniform()
        c.mix(at, noise(rng, 0.01, low=1000, high=6000, attack=0.0003, release=0.008), 0.3 + 0.3 * rng.uniform())
    return finish(c, 0.75)


def balloon_out(rng):
    c = Clip(1.6)
    burner = envelope([(0, 0), (0.06, 1), (0.8, 0.9), (1.1, 0)])
    c.mix(0.0, swept_noise(rng, 1.1, 700, 500, q=1.4, envelope=burner), 0.9)
    c.mix(0.0, noise(rng, 1.1, low=80, high=600, envelope=burner), 0.6)
    c.mix(0.9, note(0.65, hz("C5"), harmonic(3, 2.0), attack=0.1, release=0.3, glide=1.5), 0.15)
    return finish(c, 0.65)


def wave_loop(rng):
    c = Clip(5.0, loop=True)
    surf = looped_noise(rng, 5.0, high=900, low=60)
    hiss = looped_noise(rng, 5.0, high=6000, low=2000)
    for i in range(c.n):
        t = i * DT
        # two breakers a loop: a slow rise, a crest, a quicker fall
        p = (t % 2.5) / 2.5
        swell = (p / 0.65) ** 2 if p < 0.65 else (1.0 - (p - 0.65) / 0.35) ** 1.5
        swell = 0.15 + 0.85 * swell * (1.0 if t < 2.5 else 0.8)
        c.s[i] = surf[i] * swell + hiss[i] * swell ** 3 * 0.6
    return finish(c, 0.4)


def bird_call(rng):
    c = Clip(4.0, loop=True)

    def tweet(dur, f0, f1):
        return note(dur, f0, ((1.0, 1.0, 1.0), (2.0, 0.15, 1.0)), attack=0.01, release=0.02, glide=f1 / f0,
                    vibrato=(28.0, 0.04))
    for at in (0.2, 0.36, 0.52):
        c.mix(at, tweet(0.09, 3900, 2600), 0.6)
    for k in range(7):
        c.mix(1.5 + 0.055 * k, tweet(0.04, 4400, 3800), 0.45)
    c.mix(2.7, tweet(0.16, 2400, 3600), 0.5)
    c.mix(2.95, tweet(0.12, 3600, 2800), 0.45)
    return finish(c, 0.4)


# ---------------------------------------------------------------- the music loop

def main_scene(rng):
    bpm = 120.0
    beat = 60.0 / bpm
    bars = 16
    c = Clip(bars * 4 * beat, loop=True)
    chords = [("C", ["C4", "E4", "G4"], "C3"), ("G", ["B3", "D4", "G4"], "G2"), ("Am", ["C4", "E4", "A4"], "A2"),
              ("F", ["C4", "F4", "A4"], "F2")]
    second = [chords[0], chords[1], chords[3], chords[1]]
    progression = (chords + second) * 2
    # a bouncy marimba arpeggio in eighths
    order = [0, 1, 2, 1, 0, 1, 2, 1]
    for bar, (_, tones, bass) in enumerate(progression):
        t0 = bar * 4 * beat
        for k, idx in enumerate(order):
            f = hz(tones[idx]) * (2.0 if k in (2, 6) else 1.0)
            c.mix(t0 + k * beat / 2, note(0.4, f, MARIMBA, attack=0.002), 0.22 if k % 2 else 0.3)
        root = hz(bass)
        for at, f, g in [(0, root, 0.5), (1.5, root, 0.35), (2, root * 1.5, 0.4), (3.5, root, 0.3)]:
            c.mix(t0 + at * beat, note(0.45, f, ((1.0, 1.0, 0.35), (2.0, 0.3, 0.15)), attack=0.005, release=0.05), g)
        # a soft pad under every bar
        for name in tones:
            c.mix(t0, note(4 * beat, hz(name), ((1.0, 1.0, 3.0), (2.0, 0.2, 1.0), (3.0, 0.08, 0.5)), attack=0.3,
                           release=0.5, vibrato=(4.0, 0.002)), 0.05)
    # the tune: (beat, note, beats) per eight bars; the second half answers the first
    tune_a = [(0, "E5", 1), (1, "G5", 1), (2, "C6", 1.5), (3.5, "B5", 0.5), (4, "G5", 1), (5, "D5", 1), (6, "G5", 2),
              (8, "A5", 1), (9, "C6", 1), (10, "E6", 1.5), (11.5, "D6", 0.5), (12, "C6", 1), (13, "A5", 1),
              (14, "F5", 2), (16, "E5", 1), (17, "G5", 1), (18, "C6", 1), (19, "D6", 1), (20, "B5", 1.5),
              (21.5, "A5", 0.5), (22, "G5", 2), (24, "A5", 1), (25, "G5", 0.5), (25.5, "F5", 0.5), (26, "A5", 1),
              (27, "C6", 1), (28, "B5", 1), (29, "D6", 1), (30, "G5", 2)]
    tune_b = [(0, "G5", 0.5), (0.5, "A5", 0.5), (1, "G5", 1), (2, "E5", 1), (3, "C5", 1), (4, "D5", 1), (5, "G5", 1),
              (6, "B5", 2), (8, "C6", 1), (9, "B5", 0.5), (9.5, "A5", 0.5), (10, "E5", 2), (12, "F5", 1),
              (13, "A5", 1), (14, "C6", 2), (16, "E6", 1), (17, "D6", 1), (18, "C6", 1), (19, "G5", 1),
              (20, "D6", 1), (21, "C6", 0.5), (21.5, "B5", 0.5), (22, "G5", 2), (24, "A5", 1), (25, "C6", 1),
              (26, "F5", 1), (27, "A5", 1), (28, "G5", 1.5), (29.5, "B4", 0.5), (30, "C5", 2)]
    lead = ((1.0, 1.0, 0.6), (2.0, 0.25, 0.3), (3.0, 0.12, 0.2), (4.0, 0.05, 0.1))
    for offset, tune in [(0, tune_a), (32, tune_b)]:
        for at, name, length in tune:
            dur = length * beat * 0.95
            c.mix((offset + at) * beat, note(dur + 0.15, hz(name), lead, attack=0.01, release=0.12,
                                             vibrato=(5.0, 0.003)), 0.28)
    # light drums: kick on 1 and 3, a clap on 2 and 4, closed hats on the off-beats
    kick = note(0.16, 110, ((1.0, 1.0, 0.08),), attack=0.001, release=0.02, glide=0.4)
    for b in range(bars * 4):
        t = b * beat
        if b % 2 == 0:
            c.mix(t, kick, 0.45)
        else:
            c.mix(t, noise(rng, 0.12, low=900, high=4500, attack=0.001, release=0.1), 0.14)
        c.mix(t + beat / 2, noise(rng, 0.035, low=6000, high=10000, attack=0.0005, release=0.03), 0.1)
    return finish(c, 0.55)


SOUNDS = [
    ("GetIncome", get_income), ("BuildingHammer", building_hammer), ("BuildComplete", build_complete),
    ("SecurityUnlock", security_unlock), ("SecurityComplete", security_complete),
    ("BuyTicketComplete", buy_ticket_complete), ("TransportChangeModel", transport_change_model),
    ("ManagerStartWork", manager_start_work), ("ShopBuildUi", shop_build_ui), ("DiamondEffect", diamond_effect),
    ("TransportStationUpgradeTip", station_upgrade_tip), ("TransportStationUpgrade", station_upgrade),
    ("Repair", repair), ("RepairComplete", repair_complete), ("ParkingLot", parking_lot), ("Honk", honk),
    ("TrainIn", train_in), ("TrainOut", train_out), ("HighTrainIn", high_train_in), ("ShipOut", ship_out),
    ("PlaneIn", lambda rng: plane(rng, False)), ("PlaneOut", lambda rng: plane(rng, True)), ("Rocket", rocket),
    ("BalloonOut", balloon_out), ("Wave", wave_loop), ("BirdCall", bird_call),
]
MUSIC = [("MainScene", main_scene)]


def write_wav(path, data):
    frames = array.array("h", (max(-32768, min(32767, int(round(v * 32767.0)))) for v in data))
    if frames.itemsize != 2:
        raise SystemExit("16-bit samples are needed")
    if struct.pack("=h", 1) != struct.pack("<h", 1):
        frames.byteswap()  # WAV samples are little-endian
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(frames.tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "assets"), help="asset folder to write into")
    args = parser.parse_args()
    catalog = []
    for seed, (name, make) in enumerate(SOUNDS + MUSIC, start=1):
        stream = (name, make) in MUSIC
        rel = ("Music/" if stream else "Sounds/") + name + ".wav"
        data = make(Rng(seed))
        write_wav(os.path.join(args.out, rel), data)
        entry = {"name": name, "path": rel, "length": round(len(data) / SR, 6)}
        if stream:
            entry["stream"] = True
        catalog.append(entry)
    lines = ",\n".join("  " + json.dumps(entry) for entry in catalog)
    with open(os.path.join(args.out, "Sounds", "Clips.json"), "w", encoding="utf-8") as f:
        f.write('{"clips": [\n' + lines + "\n]}\n")


if __name__ == "__main__":
    main()
