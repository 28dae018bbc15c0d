'use strict';
// The extension's checks, run by make test (no network, no editor):
//   node editors/vscode/test/run.js [--sim ZEK-SIM]
// the grammar table and the examples, the manifest, the extension activated
// with a stand-in for the editor, and docs/editor.md against the manifest.
// With --sim, the problem matchers read that zek-sim's own lines, and the
// report command runs it.
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { finish } = require('./checks');

const ROOT = path.resolve(__dirname, '..', '..', '..');

// What zek-sim prints for a mistake, a warning and a failed expectation, as
// a run and as zek-sim test (both streams, line by line).
function simulatorOutput(simulator) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zek-vscode-'));
  const bad = path.join(folder, 'bad.sim');
  fs.writeFileSync(bad, 'word a\nword b\nset a = 70000\n');
  const programs = path.join(ROOT, 'tests', 'sim', 'combinations');
  const runs = [[bad], [path.join(programs, 'warning.sim')], [path.join(programs, 'failing_value.sim')],
    ['test', '--target', 'native', '-j', '1', path.join(programs, 'failing_value.sim')]];
  const lines = [];
  for (const args of runs) {
    const run = childProcess.spawnSync(simulator, args, { encoding: 'utf8', timeout: 60000 });
    lines.push(...`${run.stdout}\n${run.stderr}`.split('\n'));
  }
  fs.rmSync(folder, { recursive: true, force: true });
  return lines;
}

async function main() {
  const at = process.argv.indexOf('--sim');
  const simulator = at > 0 ? path.resolve(process.argv[at + 1]) : undefined;
  await require('./grammar_test').run(ROOT);
  await require('./extension_test').run(ROOT, simulator && simulatorOutput(simulator), simulator);
  process.exitCode = finish();
}

main().catch(error => {
  console.log(`FAIL  ${error.stack || error}`);
  process.exitCode = 1;
});
