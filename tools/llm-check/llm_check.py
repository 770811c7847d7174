#!/usr/bin/env python3
"""The cleanup and edit roads of quendra over a real local model server, on a table of dictations.

The rows of the table go through one `quendra --finish-test -`, one after another as the running
program takes them (the server warmed at its start, one cleaner, what a request given up on leaves
carried to the next row): a dictation as `--finish-test` finishes it, an edit of selected text as
`--command-test` makes it; the program's own trace says what the model answered, what the checks made of it and what would be pasted. Each row is judged on its own
terms: an answer is right when it keeps the facts the row names, drops the ones it withdraws
and says what the expected text says (word error at most a quarter, half for an edit; an edit
to make a text shorter must be shorter, and one that changes nothing is not right). An accepted
answer is judged as pasted, a refused one as the checks saw it.

Prints one line a row and the counts: accepted and right, accepted but wrong, refused rightly,
refused wrongly, timed out, failed (the call gave no answer: a server error, or a server still
reading a request given up on, to which nothing is sent). Fails (exit 1) when a model call went past its token bound, or when
the spoken edit of the revenue sentence pasted a text without 2.4 million, 8 percent and Lisbon.
First two timed requests of 32 tokens (after one of a token) measure how fast the server writes:
under --min-speed the check stops there with "server too slow: N tokens/s" (exit 2) instead of
counting time-outs.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time
import urllib.request

DEFAULT_LIMIT = 3.5  # the program's formatterTimeLimit when the settings do not set it
CALL = re.compile(r'^model (answer|call) for "(?P<sent>.*)" \(([\d.]+) s(?:, (\?|\d+) tokens(?: of (\d+))?, '
                  r'(ended|cut at the bound))?\)')


def words(text):
    return re.findall(r"[a-z0-9']+", text.lower().replace("\u2019", "'"))


def word_error(said, expected):
    """Word-level edit distance over the expected words."""
    a, b = words(said), words(expected)
    row = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        previous, row[0] = row[0], i
        for j, y in enumerate(b, 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, previous + (x != y))
    return row[len(b)] / max(1, len(b))


def holds(text, phrase):
    return re.search(r"(?<![\w.])" + re.escape(phrase.lower()) + r"(?![\w]|\.\d)", text.lower()) is not None


LIST_LINE = re.compile(r"\s*(?:[-*\u2022]|\d+[.)])\s+\S")


def is_list(text):
    lines = [line for line in text.split("\n") if line.strip()]
    return len(lines) >= 2 and all(LIST_LINE.match(line) for line in lines)


def right(row, answer):
    if answer is None:
        return False
    if not all(holds(answer, p) for p in row["must"]) or any(holds(answer, p) for p in row["must_not"]):
        return False
    if row["road"] == "edit":
        if re.search(r"\b(list|bullets?|bullet points)\b", row["app"]):
            # A list of the same words is the right answer: the lines are the edit.
            return is_list(answer) and word_error(answer, row["text"]) <= 0.25
        if words(answer) == words(row["text"]):
            return False
        if "shorter" in row["app"] and len(words(answer)) >= len(words(row["text"])):
            return False
        return word_error(answer, row["expected"]) <= 0.5
    return word_error(answer, row["expected"]) <= 0.25


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            if line.startswith("#") or not line.strip():
                continue
            road, app, text, expected, must, must_not = line.rstrip("\n").split("\t")
            rows.append({"road": road, "app": app, "text": text, "expected": expected.replace("\\n", "\n"),
                         "must": [p for p in must.split("|") if p], "must_not": [p for p in must_not.split("|") if p]})
    return rows


def sent_from(sent, text):
    """Whether a call's sent text (its start, as the trace shortens it) comes from the row's text:
    three of its first four words are the row's."""
    head = words(sent.split(" ... ")[0])[:4]
    return sum(word in set(words(text)) for word in head) >= min(3, len(head))


def run_rows(quendra, home, rows):
    """Every row through one `quendra --finish-test -`, as the running program takes one dictation
    after another; each row's output."""
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_STATE_HOME=home, XDG_DATA_HOME=home,
                       XDG_CACHE_HOME=home)
    feed = "".join(f"{row['road']}\t{row['app']}\t{row['text']}\n" for row in rows)
    out = subprocess.run([quendra, "--finish-test", "-"], input=feed, capture_output=True, text=True,
                         env=environment, timeout=120 * max(1, len(rows))).stdout
    blocks = re.findall(r"^row (\d+)\n(.*?)^end of row \1$", out, re.S | re.M)
    if len(blocks) != len(rows):
        raise SystemExit(f"quendra --finish-test - gave {len(blocks)} of {len(rows)} rows:\n{out[-2000:]}")
    return [block for _, block in blocks]


def parse(row, out):
    lines = out.split("\n")
    calls, raw, checked = [], [], None
    own = True  # the call above is this row's: one given up on in the row before may end in this one's output
    for line in lines:
        if m := CALL.match(line):
            own = sent_from(m.group("sent"), row["text"])
            if own:
                calls.append({"seconds": float(m.group(3)),
                              "tokens": None if m.group(4) in (None, "?") else int(m.group(4)),
                              "bound": int(m.group(5)) if m.group(5) else None, "cut": m.group(6) == "cut at the bound"})
        elif line.startswith("  | ") and own:
            raw.append(line[4:])
        elif line.startswith("  checked: ") and own:
            checked = line[len("  checked: "):].replace(" / ", "\n")
    result = {"calls": calls, "answer": checked if checked is not None else ("\n".join(raw) if raw else None)}
    if row["road"] == "edit":
        at = next(i for i, line in enumerate(lines) if line.startswith("rewrite="))
        rest = [line for line in lines[at + 1:]]
        why = next((line[5:] for line in rest if line.startswith("why: ")), None)
        text = "\n".join(line for line in rest if not line.startswith("why: ")).strip("\n")
        result["pasted"] = None if text == "(failed)" else text
        result["why"] = why
        result["accepted"] = result["pasted"] is not None
        result["timed_out"] = bool(why and why.startswith("timed out"))
        result["how"] = "command" if result["accepted"] else "command (" + (why or "") + ")"
    else:
        how = next(line[5:] for line in lines if line.startswith("how: "))
        pasted = out[out.index("\npasted: ") + 9:].rstrip("\n")
        result.update(how=how, pasted=pasted, accepted=how.startswith("ai for"), timed_out="timed out after" in how,
                      why=None if how.startswith("ai for") else how)
    return result


def ask(server, tokens, seconds):
    body = json.dumps({"messages": [{"role": "user", "content": "Count from one to forty in words."}],
                       "max_tokens": tokens, "temperature": 0, "stream": False}).encode()
    request = urllib.request.Request(server + "/v1/chat/completions", data=body,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=seconds) as reply:
        return json.load(reply)


def server_speed(server, seconds):
    """Tokens a second the server writes, the faster of two requests of up to 32 tokens after one
    of a token (the model's weights read in), by llama-server's timings, else the wall time; and
    that request's wall time and tokens."""
    best = (0.0, 0.0, 0)
    try:
        ask(server, 1, seconds)
        for _ in range(2):
            started = time.monotonic()
            answer = ask(server, 32, seconds)
            took = time.monotonic() - started
            timings = answer.get("timings") or {}
            tokens = (answer.get("usage") or {}).get("completion_tokens", 0)
            speed = float(timings.get("predicted_per_second") or (tokens / took if took > 0 else 0))
            best = max(best, (speed, took, tokens))
    except (OSError, ValueError):
        pass
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quendra", required=True)
    parser.add_argument("--home", required=True, help="a folder for the program's settings")
    parser.add_argument("--server", required=True, help="the model server's address")
    parser.add_argument("--table", default=os.path.join(os.path.dirname(__file__), "dictations.tsv"))
    parser.add_argument("--limit", type=float, help="formatterTimeLimit for the run (the program's own when not given)")
    parser.add_argument("--min-speed", type=float,
                        help="tokens a second the server must write, else the check stops before the table "
                             "(default: 32 tokens within the time limit)")
    arguments = parser.parse_args()

    # One timed request first: a server too slow for the time limit would only count time-outs.
    limit = DEFAULT_LIMIT if arguments.limit is None else arguments.limit
    least = arguments.min_speed if arguments.min_speed is not None else (32 / limit if limit > 0 else 0)
    speed, took, tokens = server_speed(arguments.server, 120)
    if speed < least:
        print(f"server too slow: {speed:.1f} tokens/s ({tokens} tokens in {took:.1f} s; at least {least:.1f} wanted)")
        return 2
    print(f"SPEED {speed:.1f} tokens/s ({tokens} tokens in {took:.1f} s)")

    settings = {"localModelURL": arguments.server, "localModelName": ""}
    if arguments.limit is not None:
        settings["formatterTimeLimit"] = arguments.limit
    os.makedirs(os.path.join(arguments.home, "Quendra"), exist_ok=True)
    with open(os.path.join(arguments.home, "Quendra", "defaults.json"), "w") as file:
        json.dump(settings, file)

    counts = {"accepted and right": 0, "accepted but wrong": 0, "refused rightly": 0, "refused wrongly": 0,
              "timed out": 0, "failed": 0, "no model pass": 0}
    problems, longest, over_bound = [], 0.0, 0
    rows = read_table(arguments.table)
    for number, (row, out) in enumerate(zip(rows, run_rows(arguments.quendra, arguments.home, rows)), 1):
        result = parse(row, out)
        for call in result["calls"]:
            longest = max(longest, call["seconds"])
            if call["tokens"] is not None and call["bound"] is not None and call["tokens"] > call["bound"]:
                over_bound += 1
                problems.append(f"row {number}: {call['tokens']} tokens past its bound of {call['bound']}")
        if result["timed_out"]:
            verdict = "timed out"
        elif not result["calls"]:
            verdict = "no model pass"
        elif result["answer"] is None and not result["accepted"]:
            verdict = "failed"  # no answer: the server failed, or was still reading a request given up on
        elif result["accepted"]:
            verdict = "accepted and right" if right(row, result["pasted"]) else "accepted but wrong"
        else:
            verdict = "refused wrongly" if right(row, result["answer"]) else "refused rightly"
        counts[verdict] += 1
        if row["road"] == "edit" and row["text"].startswith("Revenue came in at 2.4 million") and result["accepted"]:
            if not all(holds(result["pasted"], p) for p in ("2.4 million", "8 percent", "Lisbon")):
                problems.append(f"row {number}: the edit '{row['app']}' pasted changed facts: {result['pasted']}")
        tokens = ", ".join(f"{c['tokens'] if c['tokens'] is not None else '?'}/{c['bound']} tokens {c['seconds']:.2f} s"
                           for c in result["calls"])
        print(f"[{number:2}] {verdict:18} | {result['how'][:70]:70} | {tokens}")
        print(f"     {row['road']} {row['app']}: {row['text'][:90]}")
        if result["pasted"] and result["accepted"]:
            print(f"     pasted: {result['pasted'][:200]!r}")
        elif result["answer"]:
            print(f"     answer: {result['answer'][:200]!r}")
    print("COUNTS " + ", ".join(f"{name} {count}" for name, count in counts.items()))
    print(f"LONGEST model call {longest:.2f} s; calls past their token bound: {over_bound}")
    for problem in problems:
        print("PROBLEM " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
