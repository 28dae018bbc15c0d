#!/usr/bin/env python3
"""Runs the commands of the CI files in examples/ci/ on a zek-sim archive.

    run_ci_commands.py CI-DIR ARCHIVE WORK-DIR

For each file, a fresh WORK-DIR/<file>/ stands for the checked-out project:
the archive lies where the fetch step would put it, plc/ holds a few of the
examples as a project's programs (the archive's own check runs them all),
and the file's commands after the fetch (GitHub: the `run` of every step but
"Fetch ..."; GitLab: script and after_script) run in order as one bash
script, with the file's variables set.  Then the JUnit report and a report
page per program must be there.  The archive's version comes from its name.
"""
import os
import re
import shutil
import subprocess
import sys

import yaml


def github_commands(doc):
    commands = []
    for job in doc["jobs"].values():
        for step in job["steps"]:
            if "run" in step and not step.get("name", "").startswith("Fetch"):
                commands.append(step["run"])
    return doc.get("env", {}), commands


def gitlab_commands(doc):
    job = doc["zek-sim"]
    return doc.get("variables", {}), list(job["script"]) + list(job["after_script"])


# The programs of the project the pipelines test: a scaling with a budget,
# arithmetic through the math register, a sequence.
PROJECT_PROGRAMS = ("loop_check.sim", "mul_ddv.sim", "sequencer_coverage.sim")


def main():
    ci_dir, archive, work = sys.argv[1:4]
    version = re.fullmatch(r"zek-sim-(.+)-linux-x86_64\.tar\.gz", os.path.basename(archive)).group(1)
    examples = os.path.join(os.path.dirname(os.path.abspath(ci_dir)))
    failures = 0
    for name, reader in (("github-actions.yml", github_commands), ("gitlab-ci.yml", gitlab_commands)):
        with open(os.path.join(ci_dir, name)) as f:
            variables, commands = reader(yaml.safe_load(f))
        project = os.path.join(work, name)
        shutil.rmtree(project, ignore_errors=True)
        os.makedirs(os.path.join(project, "plc"))
        shutil.copy(archive, project)
        for file in PROJECT_PROGRAMS:
            shutil.copy(os.path.join(examples, file), os.path.join(project, "plc"))
        env = dict(os.environ, **{k: str(v) for k, v in variables.items()})
        env["ZEK_SIM_VERSION"] = version
        env["GITHUB_PATH"] = os.path.join(project, "github-path")
        # GitHub adds the lines of $GITHUB_PATH to PATH between steps.
        script = "set -eo pipefail\n" + "\n".join(
            c + ("\nexport PATH=\"$(tr '\\n' ':' < \"$GITHUB_PATH\")$PATH\"" if "GITHUB_PATH" in c else "")
            for c in commands)
        run = subprocess.run(["bash", "-c", script], cwd=project, env=env, capture_output=True, text=True,
                             timeout=600)
        programs = sorted(f[:-4] for f in os.listdir(os.path.join(project, "plc")))
        pages = sorted(f[:-5] for f in os.listdir(os.path.join(project, "zek-sim-reports"))) \
            if os.path.isdir(os.path.join(project, "zek-sim-reports")) else []
        ok = run.returncode == 0 and os.path.isfile(os.path.join(project, "zek-sim-junit.xml")) and pages == programs
        print(f"{'ok' if ok else 'FAIL'}  {name}: exit {run.returncode}, JUnit report, {len(pages)} report pages")
        if not ok:
            failures += 1
            print(run.stdout[-3000:], run.stderr[-3000:])
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
