#!/usr/bin/python3
"""Puts small faults (mutants) into the product one at a time and tells which of them the tests catch.

The mutants are listed in scripts/mutants.txt. The runner clones the committed checkout into a scratch
folder, builds it there once, then for every mutant: checks that its text occurs exactly once in its
file, replaces it, rebuilds incrementally, runs the tests and puts the file back. The tests of the
mutant's own folder run first, then the whole suite, each ended at the first failing test. A mutant the
tests fail on is killed; one they pass survived; one whose text is not found exactly once, or with which
the product no longer builds, is invalid and must be fixed in the list.

    scripts/mutate.py                     every mutant of the list
    scripts/mutate.py ID ...              only the mutants named (their ids in the list)
    scripts/mutate.py -j 6 --keep /tmp/m  ctest's parallel jobs; keep (and reuse) the scratch clone

Run by hand: a killed mutant takes seconds, a survivor the whole suite (about a minute).
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEYS = ("file", "breaks", "find", "replace", "equivalent")


class Mutant:
    def __init__(self, ident, line):
        self.ident = ident
        self.line = line
        self.fields = {}

    def __getattr__(self, key):
        if key in KEYS:
            return self.fields.get(key)
        raise AttributeError(key)


def read_mutants(path):
    """Reads the list: a "[id]" line opens a mutant, "key: value" lines follow (the value is taken
    literally after the one space that follows the colon, up to the end of the line); "find+:" and
    "replace+:" lines continue the text of the line before on a new line."""
    mutants = []
    with open(path, encoding="utf-8") as source:
        for number, raw in enumerate(source, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                mutants.append(Mutant(line[1:-1], number))
                continue
            key, colon, value = line.partition(":")
            value = value[1:] if value.startswith(" ") else value
            if colon and key in ("find+", "replace+") and mutants \
                    and mutants[-1].fields.get(key[:-1]) is not None:
                mutants[-1].fields[key[:-1]] += "\n" + value
                continue
            if not colon or key not in KEYS or not mutants:
                sys.exit(f"{path}:{number}: not a mutant line: {line}")
            mutants[-1].fields[key] = value
    problems = []
    seen = set()
    for mutant in mutants:
        if mutant.ident in seen:
            problems.append(f"line {mutant.line}: mutant {mutant.ident} is listed twice")
        seen.add(mutant.ident)
        for key in ("file", "breaks", "find", "replace"):
            if mutant.fields.get(key) is None:
                problems.append(f"line {mutant.line}: mutant {mutant.ident} has no {key}")
        if mutant.file and (mutant.file.startswith(("tests/", "tools/panel_sim/"))):
            problems.append(f"line {mutant.line}: mutant {mutant.ident} is not in product code")
        if mutant.find is not None and mutant.find == mutant.replace:
            problems.append(f"line {mutant.line}: mutant {mutant.ident} replaces its text with itself")
    if problems:
        sys.exit("\n".join(f"{path}: {problem}" for problem in problems))
    return mutants


def run(command, cwd, log, timeout=None, env=None):
    with open(log, "w", encoding="utf-8") as out:
        try:
            return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                  timeout=timeout, env=env).returncode
        except subprocess.TimeoutExpired:
            out.write(f"\n*** timed out after {timeout} s\n")
            return -1


FAILURE_MARKS = ("***Failed", "***Timeout", "***Exception", "Not Run", "***Not Run")


def run_tests(command, cwd, log, timeout, env):
    """Runs ctest and ends it, with the tests it is running, at the first failing test: the suite's
    slow tests would otherwise hold every killed mutant up. Returns 0 when every test passed."""
    started = time.monotonic()
    with open(log, "w", encoding="utf-8") as out:
        process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   env=env, text=True, errors="replace", start_new_session=True)
        failed = False
        for line in process.stdout:
            out.write(line)
            if any(mark in line for mark in FAILURE_MARKS) or time.monotonic() - started > timeout:
                failed = True
                break
        if failed:
            os.killpg(process.pid, signal.SIGKILL)
        process.stdout.close()
        code = process.wait()
        return 1 if failed else code


def tail(path, lines=15):
    with open(path, encoding="utf-8", errors="replace") as source:
        return "".join(source.readlines()[-lines:])


def prepare_clone(clone, build_jobs):
    """Brings the scratch clone to the checkout's committed HEAD and builds it."""
    head = subprocess.check_output(["git", "-C", TOP, "rev-parse", "HEAD"], text=True).strip()
    if not os.path.isdir(os.path.join(clone, ".git")):
        subprocess.check_call(["git", "clone", "--quiet", "--no-checkout", TOP, clone])
    subprocess.check_call(["git", "-C", clone, "fetch", "--quiet", "origin"])
    subprocess.check_call(["git", "-C", clone, "checkout", "--quiet", "--force", head])
    build = os.path.join(clone, "build")
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        # No debug information and the faster linker: every mutant relinks the test programs.
        subprocess.check_call(["cmake", "-S", clone, "-B", build, "-G", "Ninja",
                               "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG",
                               "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld",
                               "-DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld"],
                              stdout=subprocess.DEVNULL)
    print(f"building the scratch clone at {head[:10]} in {build} ...", flush=True)
    log = os.path.join(clone, "build-base.log")
    if run(["cmake", "--build", build, "-j", str(build_jobs)], clone, log) != 0:
        sys.exit("the unchanged checkout does not build:\n" + tail(log))
    return build


def audio_environment():
    """The recording tests need an audio server with a null source."""
    env = dict(os.environ)
    output = subprocess.run([os.path.join(TOP, "scripts", "start-pulseaudio.sh")],
                            capture_output=True, text=True)
    if output.returncode != 0:
        sys.exit("no audio server for the recording tests:\n" + output.stderr)
    for line in output.stdout.splitlines():
        name, _, value = line.removeprefix("export ").partition("=")
        env[name] = value
    return env


def ctest_command(jobs, timeout):
    return ["ctest", "-j", str(jobs), "--stop-on-failure", "--output-on-failure",
            "--timeout", str(timeout)]


def own_test_folder(mutant, build):
    """The build folder of the tests of the mutant's source folder (tests/transfer for
    tarvex/transfer/..., tests/kalvo for kalvo/...), or None."""
    parts = mutant.file.split("/")
    name = parts[1] if parts[0] == "tarvex" and len(parts) > 2 else parts[0]
    folder = os.path.join(build, "tests", name)
    return folder if os.path.isfile(os.path.join(folder, "CTestTestfile.cmake")) else None


def try_mutant(mutant, clone, build, args, env):
    """Returns the outcome ("killed", "survived", "invalid") and a short reason."""
    path = os.path.join(clone, mutant.file)
    if not os.path.isfile(path):
        return "invalid", f"no file {mutant.file}"
    with open(path, encoding="utf-8", newline="") as source:
        original = source.read()
    count = original.count(mutant.find)
    if count != 1:
        return "invalid", f"its text occurs {count} times in {mutant.file}"
    logs = os.path.join(clone, "mutant-logs")
    os.makedirs(logs, exist_ok=True)
    build_log = os.path.join(logs, f"{mutant.ident}.build.log")
    test_log = os.path.join(logs, f"{mutant.ident}.test.log")
    with open(path, "w", encoding="utf-8", newline="") as target:
        target.write(original.replace(mutant.find, mutant.replace))
    try:
        if run(["cmake", "--build", build, "-j", str(args.build_jobs)], clone, build_log) != 0:
            return "invalid", f"the product does not build with it (see {build_log})"
        # The tests of the mutant's own folder first: most mutants die there, in a few seconds.
        for folder in (own_test_folder(mutant, build), build):
            if folder is None:
                continue
            result = run_tests(ctest_command(args.jobs, args.test_timeout), folder, test_log,
                               args.suite_timeout, env)
            if result != 0:
                return "killed", first_failure(test_log)
        return "survived", ""
    finally:
        with open(path, "w", encoding="utf-8", newline="") as target:
            target.write(original)


def first_failure(test_log):
    with open(test_log, encoding="utf-8", errors="replace") as source:
        for line in source:
            if "***" in line and ("Failed" in line or "Timeout" in line or "Exception" in line
                                  or "timed out" in line):
                return " ".join(line.split()[3:]) if "Test #" in line else line.strip()
    return "the suite failed"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("ids", nargs="*", help="run only these mutants")
    parser.add_argument("-j", "--jobs", type=int, default=6, help="ctest's parallel jobs (6)")
    parser.add_argument("--build-jobs", type=int, default=6, help="the build's parallel jobs (6)")
    parser.add_argument("--list", default=os.path.join(TOP, "scripts", "mutants.txt"),
                        help="the list of mutants (scripts/mutants.txt)")
    parser.add_argument("--keep", metavar="DIR",
                        help="scratch clone to use and keep (reused, brought to HEAD, when present)")
    parser.add_argument("--test-timeout", type=int, default=120, help="seconds per test (120)")
    parser.add_argument("--suite-timeout", type=int, default=900, help="seconds per suite run (900)")
    parser.add_argument("--with-equivalent", action="store_true",
                        help="also run the mutants listed as equivalent")
    args = parser.parse_args()

    mutants = read_mutants(args.list)
    known = {mutant.ident for mutant in mutants}
    unknown = [ident for ident in args.ids if ident not in known]
    if unknown:
        sys.exit("no such mutant: " + ", ".join(unknown))
    if args.ids:
        mutants = [mutant for mutant in mutants if mutant.ident in args.ids]
    equivalent = [mutant for mutant in mutants if mutant.equivalent is not None]
    if not args.with_equivalent:
        mutants = [mutant for mutant in mutants if mutant.equivalent is None]

    dirty = subprocess.run(["git", "-C", TOP, "status", "--porcelain", "--untracked-files=no"],
                           capture_output=True, text=True).stdout.strip()
    if dirty:
        print("note: the mutants run on the committed HEAD; uncommitted changes are not in it",
              flush=True)

    clone = args.keep or tempfile.mkdtemp(prefix="tarvex-mutants-")
    env = audio_environment()
    try:
        build = prepare_clone(clone, args.build_jobs)
        outcomes = run_all(mutants, clone, build, args, env)
        # Leave the clone's build as its sources are: the last mutant's objects are rebuilt.
        run(["cmake", "--build", build, "-j", str(args.build_jobs)], clone,
            os.path.join(clone, "build-final.log"))
    finally:
        if not args.keep:
            shutil.rmtree(clone, ignore_errors=True)
    report(outcomes, equivalent if not args.with_equivalent else [])
    sys.exit(0 if all(outcome != "invalid" for outcome, _ in outcomes.values()) else 1)


def run_all(mutants, clone, build, args, env):
    outcomes = {}
    for number, mutant in enumerate(mutants, 1):
        started = time.monotonic()
        outcome, reason = try_mutant(mutant, clone, build, args, env)
        outcomes[mutant.ident] = (outcome, reason)
        seconds = time.monotonic() - started
        print(f"[{number}/{len(mutants)}] {outcome:8} {mutant.ident} ({seconds:.0f} s)"
              + (f": {reason}" if reason else ""), flush=True)
        if outcome == "survived":
            print(f"    breaks: {mutant.breaks}", flush=True)
    return outcomes


def report(outcomes, equivalent):
    counts = {kind: sum(1 for outcome, _ in outcomes.values() if outcome == kind)
              for kind in ("killed", "survived", "invalid")}
    valid = counts["killed"] + counts["survived"]
    share = f" ({100.0 * counts['killed'] / valid:.1f} % of the valid mutants)" if valid else ""
    print()
    print(f"mutants run: {len(outcomes)}, killed: {counts['killed']}{share}, "
          f"survived: {counts['survived']}, invalid: {counts['invalid']}, "
          f"listed as equivalent (not run): {len(equivalent)}")
    for kind in ("survived", "invalid"):
        names = [ident for ident, (outcome, _) in outcomes.items() if outcome == kind]
        if names:
            print(f"{kind}: " + ", ".join(names))


if __name__ == "__main__":
    main()
