#!/usr/bin/env python3
"""Runs the background worker and a download's decoding in two programs at once, and checks that every
stock ends as a full recalculation of its whole history leaves it.

The stocks are price histories (ABBREV,yyyymmdd,open,low,high,close,volume, one file each) imported
without their last days and recalculated. A first reply with the older half of those days is decoded
and queued; then, in each trial, `qbtool background` works through it while `qbtool decode` takes a
second reply with the newer half, started after a delay that the trials sweep over the worker's run.
Once both have ended, the worker runs again until the queue is gone, and every stock's price table,
state files and summary are compared with those of a data directory that imported the whole histories
and recalculated them.

    tools/scripts/worker_and_decode_sweep.py build/release/tools/qbtool ../shared/data/asx \
        --work /tmp/sweep --trials 20

Prints one line per trial and exits 1 when a trial left a stock unlike its reference.
"""

import argparse
import filecmp
import glob
import os
import shutil
import sqlite3
import subprocess
import sys
import time

SUMMARY = ("CALCD, RECDATE, PRICE, iRsiShort, iRsiLong, iVaShort, iVaLong, iPsShort, iPsLong, "
           "iVsShort, iVsLong, iDmShort, iDmLong, iMa1Short, iMa2Short, iMa1Long, iMa2Long, "
           "iEMa1Short, iEMa2Short, iEMa1Long, iEMa2Long, iMacdShort, iMacdLong, fRsiShort, "
           "fRsiLong, fVaShort, fVaLong, fPsShort, fPsLong, fVsShort, fVsLong, fDmShort, fDmLong, "
           "fMa1Short, fMa2Short, fMa1Long, fMa2Long, fEMa1Short, fEMa2Short, fEMa1Long, fEMa2Long, "
           "fMacdShort, fMacdLong")


class Qbtool:
    def __init__(self, program, registry):
        self.program = program
        self.env = dict(os.environ, QUILLBARROW_REGISTRY=registry)

    def command(self, *args):
        return [self.program, *args]

    def run(self, *args, check=True):
        done = subprocess.run(self.command(*args), env=self.env, capture_output=True, text=True)
        if check and done.returncode != 0:
            sys.exit(f"qbtool {' '.join(args)} exited {done.returncode}:\n{done.stdout}{done.stderr}")
        return done

    def start(self, *args):
        return subprocess.Popen(self.command(*args), env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)


def read_history(path):
    with open(path) as f:
        return [line.strip().split(",") for line in f if line.strip()]


def write_rows(path, rows):
    with open(path, "w") as f:
        for row in rows:
            f.write(",".join(row) + "\n")


def reply_script(abbrevs, entries):
    """A reply listing every stock of ASX and the days given per stock."""
    lines = ["version 5", "account 1", 'service "ASX" 2 "Australia" 20200101']
    lines += [f'stock "{a}" "{a}" 00000001' for a in abbrevs]
    lines.append("prices 2")
    for abbrev, days in entries:
        lines.append(f'entry "{abbrev}"')
        for _, date, open_, low, high, close, volume in days:
            lines.append(f"day {date} {open_} {close} {low} {high} {volume}")
    return "\n".join(lines) + "\n"


def query(database, sql, *parameters):
    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as db:
        return db.execute(sql, parameters).fetchall()


def stock_state(data, key):
    """What a stock's comparison looks at: its table's rows and its summary."""
    rows = query(os.path.join(data, "ASX", key + ".db"), "SELECT * FROM data ORDER BY STKDATE")
    summary = query(os.path.join(data, "Quillbarrow.db"),
                    f"SELECT {SUMMARY} FROM mainPFO WHERE ABBREVPFO = ?", key)
    return rows, summary


def differences(data, reference, keys):
    found = []
    for key in keys:
        rows, summary = stock_state(data, key)
        expected_rows, expected_summary = stock_state(reference, key)
        if rows != expected_rows:
            found.append(f"{key}: {len(rows)} rows, {len(expected_rows)} expected"
                         if len(rows) != len(expected_rows) else f"{key}: rows differ")
        if summary != expected_summary:
            found.append(f"{key}: summary differs")
        for extension in (".qb", ".tdf"):
            mine = os.path.join(data, "ASX", key + extension)
            theirs = os.path.join(reference, "ASX", key + extension)
            if not (os.path.exists(mine) and filecmp.cmp(mine, theirs, shallow=False)):
                found.append(f"{key}: {extension} differs")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("qbtool")
    parser.add_argument("histories", nargs="+", help="directories of price history files (*.csv)")
    parser.add_argument("--work", default="/tmp/worker-and-decode-sweep")
    parser.add_argument("--stocks", type=int, default=100)
    parser.add_argument("--held-back", type=int, default=200,
                        help="days of each history left to the two replies (half each)")
    parser.add_argument("--trials", type=int, default=20)
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    files = sorted(f for d in args.histories for f in glob.glob(os.path.join(d, "*.csv")))
    files = files[:args.stocks]
    histories = {os.path.basename(f)[:-4]: read_history(f) for f in files}
    abbrevs = sorted(a for a, rows in histories.items() if len(rows) > args.held_back + 50)
    keys = [a + "ASX" for a in abbrevs]
    half = args.held_back // 2

    # The reference: every history whole, recalculated.
    reference = os.path.join(work, "reference")
    ref = Qbtool(os.path.abspath(args.qbtool), os.path.join(work, "reference-registry.db"))
    ref.run("init", "--data-dir", reference)
    whole, short = [], []
    for abbrev in abbrevs:
        whole.append(os.path.join(work, abbrev + ".csv"))
        write_rows(whole[-1], histories[abbrev])
        short.append(os.path.join(work, abbrev + "-short.csv"))
        write_rows(short[-1], histories[abbrev][:-args.held_back])
    ref.run("import-prices", "--data-dir", reference, *whole)
    ref.run("recalc", "--data-dir", reference, "--all")

    # Every trial starts from the same data directory, at the same place (its lists' aliases name it).
    data = os.path.join(work, "data")
    registry = os.path.join(work, "registry.db")
    qbtool = Qbtool(os.path.abspath(args.qbtool), registry)
    qbtool.run("init", "--data-dir", data)
    qbtool.run("import-prices", "--data-dir", data, *short)
    qbtool.run("recalc", "--data-dir", data, "--all")
    replies = []
    for n, (first, last) in enumerate(((-args.held_back, -half), (-half, None))):
        script = os.path.join(work, f"reply{n + 1}.txt")
        with open(script, "w") as f:
            f.write(reply_script(abbrevs, [(a, histories[a][first:last]) for a in abbrevs]))
        replies.append(os.path.join(work, f"2020010{n + 1}120000.rvb"))
        qbtool.run("make-reply", script, replies[-1])
    qbtool.run("--now", "20200101", "decode", "--data-dir", data, replies[0])
    base = os.path.join(work, "base")
    shutil.copytree(data, base, symlinks=True)
    shutil.copy(registry, registry + ".base")

    def restore():
        shutil.rmtree(data)
        shutil.copytree(base, data, symlinks=True)
        shutil.copy(registry + ".base", registry)

    started = time.monotonic()
    qbtool.run("background", "--data-dir", data)
    run_time = time.monotonic() - started
    print(f"{len(keys)} stocks, {half} + {half} days received; the worker alone takes "
          f"{run_time:.2f} s")

    failed = 0
    for trial in range(args.trials):
        restore()
        # From just before the worker starts to just after it ends.
        delay = -0.1 * run_time + 1.2 * run_time * trial / max(args.trials - 1, 1)
        decode_args = ("--now", "20200102", "decode", "--data-dir", data, replies[1])
        if delay < 0:
            decoder = qbtool.start(*decode_args)
            time.sleep(-delay)
            worker = qbtool.start("background", "--data-dir", data)
        else:
            worker = qbtool.start("background", "--data-dir", data)
            time.sleep(delay)
            decoder = qbtool.start(*decode_args)
        worker_out, _ = worker.communicate()
        decoder_out, _ = decoder.communicate()
        status = f"worker {worker.returncode}, decode {decoder.returncode}"
        runs = 0
        while os.path.exists(os.path.join(data, "activerec.fil")) and runs < 3:
            qbtool.run("background", "--data-dir", data, check=False)
            runs += 1
        found = differences(data, reference, keys)
        if worker.returncode or decoder.returncode:
            found.append(status)
        if os.path.exists(os.path.join(data, "activerec.fil")):
            found.append("the queue stays")
        failed += bool(found)
        print(f"trial {trial + 1:2}: decode after {delay:+.2f} s, {status}, {runs} more worker "
              f"runs: " + ("equal to the reference" if not found
                           else f"{len(found)} differences: " + "; ".join(found[:6])))
        if found and (worker.returncode or decoder.returncode):
            print(worker_out[-2000:], decoder_out[-2000:], sep="\n")
    print(f"{args.trials - failed} of {args.trials} trials equal to the reference")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
