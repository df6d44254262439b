#!/usr/bin/env python3
"""Times commands alternated round by round, so that a slow moment of a shared machine
falls on all of them alike rather than on whichever ran then.

    alternate_runs.py PLAN.json RESULTS.json

PLAN holds "rounds", "warmup" (rounds not counted) and "commands", each with "name",
"argv" (a program by its full path, then its arguments), "cwd" and "env" (added to the
environment). Every command runs with standard input, output and error on /dev/null,
once per round, in an order that turns by one place each round. RESULTS gets, for
each command, the wall time of every counted run in seconds, their median and the
exit statuses. (The peak memory that wait4 reports of a child spawned from here
starts at this interpreter's own.)
"""

import json
import os
import statistics
import sys
import time


def run_once(command, devnull):
    environment = dict(os.environ)
    environment.update(command.get('env', {}))
    os.chdir(command.get('cwd', '/'))
    actions = [(os.POSIX_SPAWN_DUP2, devnull, descriptor) for descriptor in (0, 1, 2)]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(command['argv'][0], command['argv'], environment,
                         file_actions=actions)
    _, status = os.waitpid(pid, 0)
    seconds = (time.perf_counter_ns() - start) / 1e9
    return seconds, os.waitstatus_to_exitcode(status)


def main():
    plan = json.load(open(sys.argv[1]))
    commands = plan['commands']
    devnull = os.open(os.devnull, os.O_RDWR)
    results = {c['name']: {'times': [], 'statuses': []} for c in commands}
    for round_number in range(plan['warmup'] + plan['rounds']):
        turn = round_number % len(commands)
        for command in commands[turn:] + commands[:turn]:
            seconds, status = run_once(command, devnull)
            result = results[command['name']]
            if round_number >= plan['warmup']:
                result['times'].append(seconds)
                result['statuses'].append(status)
    for result in results.values():
        result['median'] = statistics.median(result['times'])
    json.dump(results, open(sys.argv[2], 'w'), indent=1)


if __name__ == '__main__':
    main()
