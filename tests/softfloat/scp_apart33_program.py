#!/usr/bin/env python3
"""Writes the zek-sim program of SCP rungs whose ScaleMax lies 33 binary
places below ScaleMin: Input 1 on the line through (0, 1) and (1, ScaleMax),
ScaleMax a single drawn from 0x2F000000..0x2F7FFFFF, a single Output.  The
width 1 - ScaleMax is where a double subtraction that drops its guard bit
goes one unit wrong, and the cancellation in Input - base magnifies it.

Each rung's expectation is the double steps worked out here in IEEE double
arithmetic (Python floats) and rounded to single, so the program checks
every deliverable on its own; `zek-sim --compare` checks that all agree.

  scp_apart33_program.py [--rungs N] [--seed S] > PROGRAM.sim
"""
import argparse
import random
import struct


def single(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def to_single(value):
    """The single nearest to a double (ties to even), as a float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def steps(input_, input_min, input_max, scale_min, scale_max):
    """SCP's double steps, in order."""
    width = scale_max - scale_min
    if width == 0.0:
        return scale_min
    span = input_max - input_min
    k = span / width
    if k == 0.0:
        return scale_min
    base = input_min - k * scale_min
    return (input_ - base) / k


def literal(value):
    """A single literal that reads back as exactly this single."""
    text = "%.9g" % value
    if "e" not in text and "." not in text:
        text += ".0"
    assert to_single(float(text)) == value
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rungs", type=int, default=300)
    parser.add_argument("--seed", type=int, default=33)
    args = parser.parse_args()
    draw = random.Random(args.seed)
    # The case of the report first, then drawn ones.
    scale_maxes = [0x2F0C0397] + [draw.randrange(0x2F000000, 0x2F800000) for _ in range(args.rungs - 1)]
    print("# SCP with ScaleMax 33 binary places below ScaleMin (written by")
    print("# tests/softfloat/scp_apart33_program.py --rungs %d --seed %d)." % (args.rungs, args.seed))
    print("# Input 1 in 0..1 onto 1..ScaleMax, ScaleMax a single in")
    print("# 0x2F000000..0x2F7FFFFF; each Output the single of the double steps.")
    print()
    for i in range(len(scale_maxes)):
        print("single out%d" % i)
    print()
    print("init")
    print("mode RUN")
    print()
    for i, bits in enumerate(scale_maxes):
        print("rung SCP 1 0 1 1 %s out%d    # ScaleMax 0x%08X" % (literal(single(bits)), i, bits))
    print("scan")
    for i, bits in enumerate(scale_maxes):
        value = to_single(steps(1.0, 0.0, 1.0, 1.0, single(bits)))
        print("expect out%d = %s" % (i, literal(value)))


if __name__ == "__main__":
    main()
