#!/usr/bin/env python3
"""Prints, as hex, technique-parameter records built with the struct module straight from the tables of
field offsets, types and defaults, independently of the C++ code: the defaults in the current 312-byte
layout and in the layout of settings versions below 4.15, and a record whose every field tells its own
offset (integers 1000 + offset, floats 1000.25 + offset, flags 1 in the short term and 0 in the long
term, reserved bytes their offset) in both layouts, the old one carrying each field's new offset.
technique_parameters_test.cpp holds the output; rerun this script when a default changes."""
import struct

# (offset, struct code, default): 'i' int32, 'f' float32, 'B' flag byte (three zero bytes follow).
CURRENT = [
    (0, 'i', 14), (4, 'i', 0), (8, 'f', 1.5), (12, 'B', 1),
    (16, 'i', 7), (20, 'i', 1), (24, 'f', 1.5), (28, 'B', 1),
    (32, 'i', 45), (36, 'i', 0), (40, 'f', 2.0), (44, 'B', 0),
    (48, 'i', 13), (52, 'i', 1), (56, 'f', 2.0), (60, 'B', 0),
    (64, 'f', 12.0), (68, 'i', 0), (72, 'f', 0.0), (76, 'B', 1),
    (80, 'f', 12.0), (84, 'i', 1), (88, 'f', 0.0), (92, 'B', 1),
    (96, 'f', 26.0), (100, 'i', 0), (104, 'f', 0.0), (108, 'B', 0),
    (112, 'f', 26.0), (116, 'i', 1), (120, 'f', 0.0), (124, 'B', 0),
    (128, 'f', 0.02), (132, 'f', 0.2), (136, 'i', 0),
    (140, 'f', 0.02), (144, 'f', 0.2), (148, 'i', 1),
    # 152..159 reserved, 0
    (160, 'f', 3.0), (164, 'i', 7), (168, 'i', 0),
    (172, 'f', 3.0), (176, 'i', 7), (180, 'i', 1),
    # 184..191 reserved, 0
    (192, 'i', 14), (196, 'i', 0), (200, 'i', 11), (204, 'i', 1),
    (208, 'i', 0), (212, 'i', 1), (216, 'i', 1), (220, 'i', 0),
    (224, 'i', 14), (228, 'i', 0), (232, 'i', 11), (236, 'i', 1),
    (240, 'i', 30), (244, 'i', 70),
    (248, 'i', 14), (252, 'i', 0), (256, 'f', 0.0), (260, 'B', 0),
    (264, 'i', 11), (268, 'i', 1), (272, 'f', 0.0), (276, 'B', 0),
    (280, 'i', 0), (284, 'i', 3), (288, 'f', 0.01),
    (292, 'i', 1), (296, 'i', 3), (300, 'f', 0.01),
    (304, 'f', 9.0), (308, 'f', 9.0),
]

# Old layout: (old offset, struct code, default, new offset).
OLD = [
    (0, 'i', 14), (4, 'i', 0), (8, 'B', 1),
    (12, 'i', 7), (16, 'i', 1), (20, 'B', 1),
    (24, 'i', 45), (28, 'i', 0), (32, 'B', 0),
    (36, 'i', 13), (40, 'i', 1), (44, 'B', 0),
    (48, 'f', 12.0), (52, 'i', 0), (56, 'B', 1),
    (60, 'f', 12.0), (64, 'i', 1), (68, 'B', 1),
    (72, 'f', 26.0), (76, 'i', 0), (80, 'B', 0),
    (84, 'f', 26.0), (88, 'i', 1), (92, 'B', 0),
    (96, 'f', 0.02), (100, 'f', 0.2), (104, 'i', 0),
    (108, 'f', 0.02), (112, 'f', 0.2), (116, 'i', 1),
    # 120..127 reserved
    (128, 'f', 3.0), (132, 'i', 7), (136, 'i', 0),
    (140, 'f', 3.0), (144, 'i', 7), (148, 'i', 1),
    # 152..159 reserved
] + [(160 + 4 * k, 'i', v) for k, v in enumerate([14, 0, 11, 1, 0, 1, 1, 0, 14, 0, 11, 1, 30, 70, 14, 0])] + [
    (224, 'B', 0),
    (228, 'i', 11), (232, 'i', 1), (236, 'B', 0),
    (240, 'i', 0), (244, 'i', 3), (248, 'f', 0.01),
    (252, 'i', 1), (256, 'i', 3), (260, 'f', 0.01),
    (264, 'f', 9.0), (268, 'f', 9.0),
]


# The new offset of each old field, in order (the old layout lacks the band widths and the exponential
# averages' reserved words).
OLD_TO_NEW = [0, 4, 12, 16, 20, 28, 32, 36, 44, 48, 52, 60,
              64, 68, 76, 80, 84, 92, 96, 100, 108, 112, 116, 124,
              128, 132, 136, 140, 144, 148,
              160, 164, 168, 172, 176, 180] + list(range(192, 256, 4)) + [
              260, 264, 268, 276,
              280, 284, 288, 292, 296, 300, 304, 308]
assert len(OLD_TO_NEW) == len(OLD)
SHORT_TERM_FLAGS = {12, 44, 76, 108, 260}
RESERVED_RANGES = [range(152, 160), range(184, 192)]


def distinct(code, new_offset):
    if code == 'i':
        return 1000 + new_offset
    if code == 'f':
        return 1000.25 + new_offset
    return 1 if new_offset in SHORT_TERM_FLAGS else 0


def record(fields, reserved_bytes=False):
    data = bytearray(312)
    for offset, code, value in fields:
        struct.pack_into('<' + code, data, offset, value)
    if reserved_bytes:
        for r in RESERVED_RANGES:
            for offset in r:
                data[offset] = offset
    return data.hex()


def show(name, text):
    print(name)
    for start in range(0, len(text), 96):
        print('    "' + text[start:start + 96] + '"')


show('current defaults', record(CURRENT))
show('old defaults', record(OLD))
show('current distinct', record([(o, c, distinct(c, o)) for o, c, _ in CURRENT], reserved_bytes=True))
show('old distinct', record([(o, c, distinct(c, n)) for (o, c, _), n in zip(OLD, OLD_TO_NEW)]))
