#!/usr/bin/env python3
"""Independent bit-by-bit reference used to compute the expected values pasted
into sealkit_test.cpp. It is deliberately written the slow, literal way (lists
of bits, one permutation table at a time) and shares no code with the library.

    python3 refvectors.py selfcheck   # compares the DES core with openssl (legacy provider)
    python3 refvectors.py vectors     # prints the values used by the tests
"""
import hashlib
import struct
import subprocess
import sys

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
FP = [40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
      38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
      36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
      34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13,
     12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
     24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
       10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
       63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
       14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
       23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
       44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
SBOX = [
    [14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13],
    [15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9],
    [10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12],
    [7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14],
    [2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3],
    [12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13],
    [4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12],
    [13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11],
]


def to_bits(data, lsb_first):
    return [(b >> (k if lsb_first else 7 - k)) & 1 for b in data for k in range(8)]


def from_bits(bits, lsb_first):
    out = []
    for i in range(0, len(bits), 8):
        v = 0
        for k in range(8):
            v |= bits[i + k] << (k if lsb_first else 7 - k)
        out.append(v)
    return bytes(out)


def perm(bits, table):
    return [bits[t - 1] for t in table]


def xor(a, b):
    return [x ^ y for x, y in zip(a, b)]


def round_keys(key, lsb_first):
    cd = perm(to_bits(key[:8], lsb_first), PC1)
    c, d = cd[:28], cd[28:]
    keys = []
    for s in SHIFTS:
        c, d = c[s:] + c[:s], d[s:] + d[:s]
        keys.append(perm(c + d, PC2))
    return keys


def f(r, k, sbox_lsb_first):
    x = xor(perm(r, E), k)
    out = []
    for i in range(8):
        g = x[6 * i:6 * i + 6]
        v = SBOX[i][(2 * g[0] + g[5]) * 16 + 8 * g[1] + 4 * g[2] + 2 * g[3] + g[4]]
        out += [(v >> (j if sbox_lsb_first else 3 - j)) & 1 for j in range(4)]
    return perm(out, P)


def des_block(block, key, decrypt=False, lsb_first=True, sbox_lsb_first=True, swap=False):
    """swap=False: final permutation of L16|R16 (the library's form)."""
    ks = round_keys(key, lsb_first)
    b = perm(to_bits(block, lsb_first), IP)
    l, r = b[:32], b[32:]
    if not decrypt:
        for i in range(16):
            l, r = r, xor(l, f(r, ks[i], sbox_lsb_first))
    else:
        assert not swap
        for i in reversed(range(16)):
            l, r = xor(r, f(l, ks[i], sbox_lsb_first)), l
    return from_bits(perm(r + l if swap else l + r, FP), lsb_first)


def des(data, key, decrypt=False):
    data = bytes(data)
    if len(data) % 8:
        data += b' ' * (8 - len(data) % 8)
    return b''.join(des_block(data[i:i + 8], key, decrypt) for i in range(0, len(data), 8))


# ---- digest with the skipped middle blocks and a fresh start in every block step
S = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
import math
T = [int(abs(math.sin(i + 1)) * 2 ** 32) & 0xFFFFFFFF for i in range(64)]
INIT = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]


def rotl(x, n):
    return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF


def compress(state, block):
    x = struct.unpack('<16I', block)
    a, b, c, d = INIT  # fresh working words
    for i in range(64):
        if i < 16:
            fv, g = (b & c) | (~b & d), i
        elif i < 32:
            fv, g = (b & d) | (c & ~d), (5 * i + 1) % 16
        elif i < 48:
            fv, g = b ^ c ^ d, (3 * i + 5) % 16
        else:
            fv, g = c ^ (b | (~d & 0xFFFFFFFF)), (7 * i) % 16
        fv &= 0xFFFFFFFF
        a, b, c, d = d, (b + rotl((a + fv + T[i] + x[g]) & 0xFFFFFFFF, S[i])) & 0xFFFFFFFF, b, c
    return [(s + w) & 0xFFFFFFFF for s, w in zip(state, (a, b, c, d))]


class Ctx:
    def __init__(self):
        self.state = list(INIT)
        self.bits = 0
        self.buf = b''

    def update(self, data):
        self.bits = (self.bits + 8 * len(data)) & (2 ** 64 - 1)
        room = 64 - len(self.buf)
        if len(data) < room:
            self.buf += data
            return
        self.state = compress(self.state, self.buf + data[:room])
        p = room
        while p + 63 < len(data):
            p += 64  # skipped, not compressed
        self.buf = data[p:]

    def final(self):
        bits = struct.pack('<Q', self.bits)
        n = len(self.buf)
        pad = 56 - n if n < 56 else 120 - n
        self.update(b'\x80' + b'\x00' * (pad - 1))
        self.update(bits)
        return struct.pack('<4I', *self.state)


def digest(data):
    c = Ctx()
    c.update(bytes(data))
    return c.final()


def crc(data):
    reg = 0
    for byte in data:
        for k in range(8):
            bit = ((byte >> (7 - k)) & 1) ^ (reg >> 31)
            reg = (reg << 1) & 0xFFFFFFFF
            if bit:
                reg ^= 0x04C10DB7
    return reg


def seal(data):
    d = digest(data)
    return d + struct.pack('<I', crc(d))


def code(seal20):
    out = ''
    for b in seal20:
        if b > 122:
            b %= 122
        if b < 48:
            b += 48
        if 57 < b < 65:
            b -= 7
        if 90 < b < 97:
            b -= 6
        out += chr(b)
    return out


KEY_POSITIONS = [1, 6, 11, 16, 3, 8, 13, 18]


def create_key(text):
    s = seal(text)
    return bytes(s[p] for p in KEY_POSITIONS)


def set_invoice_key(keytext, data):
    enc = des(data, create_key(keytext))
    return code(seal(enc[:len(data)]))


def c_hex(b):
    return ''.join('\\x%02x' % x for x in b)


def pattern(n, mul=7, add=3):
    return bytes((i * mul + add) & 0xFF for i in range(n))


def openssl_des(block, key):
    return subprocess.run(
        ['openssl', 'enc', '-des-ecb', '-provider', 'legacy', '-provider', 'default',
         '-nopad', '-K', key.hex()], input=block, capture_output=True, check=True).stdout


def selfcheck():
    import os
    bitrev = lambda bs: bytes(int('{:08b}'.format(x)[::-1], 2) for x in bs)
    for i in range(40):
        key, block = os.urandom(8), os.urandom(8)
        want = openssl_des(block, key)
        assert des_block(block, key, lsb_first=False, sbox_lsb_first=False, swap=True) == want
        assert des_block(bitrev(block), bitrev(key), sbox_lsb_first=False, swap=True) == bitrev(want)
        enc = des_block(block, key)
        assert des_block(enc, key, decrypt=True) == block
    for n in range(56):
        data = os.urandom(n)
        assert digest(data) == hashlib.md5(data).digest()
    for n in range(56, 300):
        data = os.urandom(n)
        assert digest(data) != hashlib.md5(data).digest()
    print('selfcheck ok')


def vectors():
    print('-- crc')
    for data in [b'', b'\x00', b'\x01', b'\x80', b'123456789', b'\xff' * 4, pattern(16), pattern(100, 13, 5)]:
        print('{"%s", %d, 0x%08Xu},' % (c_hex(data), len(data), crc(data)))
    print('-- digest (long inputs)')
    for n in [56, 64, 100, 128, 200, 1000]:
        print('{%d, "%s"},' % (n, digest(pattern(n)).hex()))
    print('-- cipher (key, plain, cipher)')
    import random
    rnd = random.Random(20240611)
    cases = [(bytes(8), bytes(8)), (b'\xff' * 8, b'\xff' * 8),
             (bytes.fromhex('133457799BBCDFF1'), bytes.fromhex('0123456789ABCDEF'))]
    for _ in range(5):
        cases.append((bytes(rnd.randrange(256) for _ in range(8)), bytes(rnd.randrange(256) for _ in range(8))))
    for k, p in cases:
        print('{"%s", "%s", "%s"},' % (k.hex(), p.hex(), des_block(p, k).hex()))
    print('-- exports')
    print('CreateKey(abc) =', create_key(b'abc').hex())
    print('CreateKey(pattern 200) =', create_key(pattern(200)).hex())
    print('CreateDigitalSign(abc) =', code(seal(b'abc')))
    print('CreateDigitalSign(pattern 200) =', code(seal(pattern(200))))
    print('SetInvoiceKey(secret, pattern 16) =', set_invoice_key(b'secret', pattern(16)))
    print('SetInvoiceKey(secret, pattern 13) =', set_invoice_key(b'secret', pattern(13)))
    print('DESFile(hello, 13 bytes) =', des(b'Hello, world!', create_key(b'hello')).hex())


if __name__ == '__main__':
    {'selfcheck': selfcheck, 'vectors': vectors}[sys.argv[1] if len(sys.argv) > 1 else 'vectors']()
