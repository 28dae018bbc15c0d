'use strict';
// The extension's manifest against its files and zek-sim's own facts, the
// extension activated with a stand-in for the editor, and the Visual Studio
// Code part of docs/editor.md against the manifest.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { check } = require('./checks');
const { createEditor, install } = require('./stub_vscode');

const HERE = path.join(__dirname, '..');
const COMMANDS = ['zek.runFile', 'zek.testFolder', 'zek.openReport', 'zek.restartServer'];
const SETTINGS = ['zek.simulatorPath', 'zek.target', 'zek.testTargets'];

const readJson = file => JSON.parse(fs.readFileSync(file, 'utf8'));
const same = (a, b) => JSON.stringify([...a].sort()) === JSON.stringify([...b].sort());

// The targets, from the one file that names them: each has a zek-sim
// directory (a module file may also be another system's form of one).
function targets(root) {
  const text = fs.readFileSync(path.join(root, 'cmake', 'targets.conf'), 'utf8');
  return [...text.matchAll(/^ZEK_TOOLS_DIR_(\S+)=/gm)].map(match => match[1]);
}

function checkManifest(root, manifest) {
  const contributes = manifest.contributes || {};
  const lock = readJson(path.join(HERE, 'package-lock.json'));
  check('package.json: main is extension.js, engines.vscode set, the client pinned and locked',
    manifest.main === './extension.js' && /^\^1\.\d+\.0$/.test(manifest.engines.vscode) &&
    /^\d+\.\d+\.\d+$/.test(manifest.dependencies['vscode-languageclient']) &&
    same(Object.entries(lock.packages[''].dependencies).flat(), Object.entries(manifest.dependencies).flat()) &&
    same(Object.entries(lock.packages[''].devDependencies).flat(), Object.entries(manifest.devDependencies).flat()));
  const [language] = contributes.languages || [];
  const configuration = language && readJson(path.join(HERE, language.configuration));
  check('package.json: the language zek-sim for *.sim, with # comments and [] brackets',
    contributes.languages.length === 1 && language.id === 'zek-sim' && same(language.extensions, ['.sim']) &&
    configuration.comments.lineComment === '#' && same(configuration.brackets.flat(), ['[', ']']) &&
    Boolean(new RegExp(configuration.wordPattern).exec('overflow-select')));
  const [grammar] = contributes.grammars || [];
  const grammarFile = grammar && readJson(path.join(HERE, grammar.path));
  check('package.json: the grammar of zek-sim, whose file names the same scope',
    contributes.grammars.length === 1 && grammar.language === 'zek-sim' &&
    grammar.scopeName === 'source.zek-sim' && grammarFile.scopeName === grammar.scopeName);
  check(`package.json: the commands ${COMMANDS.join(', ')}, each with a title`,
    same(contributes.commands.map(c => c.command), COMMANDS) && contributes.commands.every(c => c.title));
  const properties = contributes.configuration.properties;
  check(`package.json: the settings ${SETTINGS.join(', ')}`, same(Object.keys(properties), SETTINGS) &&
    properties['zek.simulatorPath'].default === 'zek-sim' && properties['zek.target'].default === 'native');
  check(`package.json: the targets are zek-sim's (${targets(root).join(', ')})`,
    same(properties['zek.target'].enum, targets(root)) &&
    same(properties['zek.testTargets'].items.enum, targets(root)));
  const extension = fs.readFileSync(path.join(HERE, 'extension.js'), 'utf8');
  const used = JSON.parse(/const MATCHERS = (\[[^\]]*\]);/.exec(extension)[1].replace(/'/g, '"'));
  check('package.json: the problem matchers, the ones the tasks use',
    same(contributes.problemMatchers.map(m => `$${m.name}`), used) &&
    contributes.taskDefinitions.some(d => d.type === 'zek-sim'));
}

// Each problem matcher against lines zek-sim printed, when it was given:
// the file, line and message it takes from each.
function checkMatchers(manifest, lines) {
  const matchers = Object.fromEntries(manifest.contributes.problemMatchers.map(m => [m.name, m.pattern]));
  const cases = [
    ['zek-sim-error', /:\d+:\d+: error: /, { file: 'bad.sim', line: '3' }],
    ['zek-sim-warning', /: warning: /, { file: 'warning.sim' }],
    ['zek-sim-expectation', /: expectation failed /, { file: 'failing_value.sim' }],
    ['zek-sim-test', / on native: failed: line /, { file: 'failing_value.sim' }],
  ];
  for (const [name, shape, want] of cases) {
    const line = lines.find(text => shape.test(text));
    const pattern = matchers[name];
    const match = line && new RegExp(pattern.regexp).exec(line);
    const others = Object.keys(matchers).filter(other => other !== name && line &&
      new RegExp(matchers[other].regexp).test(line));
    const shown = (line || '').replace(/(^|\s)\S*\/(?=[^/\s]*\.sim)/g, '$1');
    check(`problem matcher ${name} alone reads zek-sim's line: ${shown}`,
      Boolean(match) && others.length === 0 && path.basename(match[pattern.file]) === want.file &&
      (!want.line || match[pattern.line] === want.line) && /^\d+$/.test(match[pattern.line]) &&
      match[pattern.message].length > 10 && !/^\s/.test(match[pattern.message]));
  }
}

async function checkActivation(root, simulator) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zek-vscode-'));
  const program = path.join(folder, 'p.sim');
  fs.copyFileSync(path.join(root, 'examples', 'mul_ddv.sim'), program);
  const run = async (settings, act, noFolder) => {
    const editor = createEditor({ folder, document: program, settings, noFolder });
    const uninstall = install(editor, true);
    try {
      delete require.cache[require.resolve('../extension')];
      const extension = require('../extension');
      const context = { subscriptions: [], globalStorageUri: { fsPath: path.join(folder, 'storage') } };
      await extension.activate(context);
      if (act)
        await act(editor.log, context);
      await extension.deactivate();
    } finally {
      uninstall();
    }
    return editor.log;
  };
  let log = await run({});
  const [client] = log.clients;
  check('activate: registers exactly the contributed commands', same(Object.keys(log.commands), COMMANDS));
  check('activate: starts `zek-sim lsp` on standard input and output, for zek-sim documents, target native',
    log.clients.length === 1 && client.serverOptions.command === 'zek-sim' &&
    same(client.serverOptions.args, ['lsp']) && client.serverOptions.transport === undefined &&
    client.clientOptions.documentSelector[0].language === 'zek-sim' &&
    client.clientOptions.initializationOptions.target === 'native');
  for (const [setting, expected] of [['dist/tools/native/zek-sim', 'FOLDER/dist/tools/native/zek-sim'],
    ['${workspaceFolder}/bin/zek-sim', 'FOLDER/bin/zek-sim'], ['/opt/zek-sim', '/opt/zek-sim']]) {
    log = await run({ simulatorPath: setting });
    check(`zek.simulatorPath ${setting} starts ${expected} (FOLDER: the workspace folder)`,
      log.clients[0].serverOptions.command === expected.replace('FOLDER', folder));
  }
  log = await run({ target: 'arm-eabi4', testTargets: ['native', 'windows'] }, async log => {
    await log.commands['zek.runFile']();
    await log.commands['zek.testFolder']();
  });
  const [runTask, testTask] = log.tasks.map(task => task.execution);
  check('zek.runFile runs zek-sim --target arm-eabi4 on the saved file, in a task with the problem matchers',
    log.tasks.length === 2 && same(runTask.args, ['--target', 'arm-eabi4', program]) &&
    runTask.args[2] === program && runTask.command === 'zek-sim' && log.tasks[0].matchers.length === 4);
  check('zek.testFolder runs zek-sim test with zek.testTargets on the workspace folder',
    JSON.stringify(testTask.args) === JSON.stringify(['test', '--target', 'native', '--target', 'windows', folder]));
  log = await run({}, async log => {
    await log.commands['zek.runFile']();
    await log.commands['zek.testFolder']();
  }, true);
  check('outside a workspace folder, zek.runFile runs in a terminal, zek.testFolder asks for a folder',
    log.tasks.length === 0 && log.terminals.length === 1 && log.terminals[0].shellPath === 'zek-sim' &&
    JSON.stringify(log.terminals[0].shellArgs) === JSON.stringify(['--target', 'native', program]) &&
    log.messages.length === 1 && /folder/.test(log.messages[0]), log.messages);
  if (simulator) {
    log = await run({ simulatorPath: simulator }, log => log.commands['zek.openReport']());
    const page = log.opened[0] || '';
    check('zek.openReport writes the page with zek-sim --report and opens it',
      log.opened.length === 1 && page.endsWith('p.html') && fs.readFileSync(page, 'utf8').includes('<svg'),
      log.messages);
  }
  fs.rmSync(folder, { recursive: true, force: true });
}

// The Visual Studio Code part of docs/editor.md names every command and
// setting, nothing the extension lacks, and the release's .vsix by name.
function checkDocs(root, manifest) {
  const text = fs.readFileSync(path.join(root, 'docs', 'editor.md'), 'utf8');
  const section = (/^## Visual Studio Code\n([\s\S]*?)(?=^## |(?![\s\S]))/m.exec(text) || [])[1] || '';
  const named = new Set([...section.matchAll(/`(zek\.[A-Za-z]+)`/g)].map(match => match[1]));
  const version = fs.readFileSync(path.join(root, 'VERSION'), 'utf8').trim();
  const vsix = [...section.matchAll(/zek-sim-([0-9][0-9.]*[0-9])\.vsix/g)].map(match => match[1]);
  const missing = [...COMMANDS, ...SETTINGS].filter(name => !named.has(name));
  const unknown = [...named].filter(name => !COMMANDS.includes(name) && !SETTINGS.includes(name));
  check('docs/editor.md, Visual Studio Code: every command and setting, and only those',
    section.length > 0 && missing.length === 0 && unknown.length === 0,
    [`missing: ${missing.join(' ')}`, `unknown: ${unknown.join(' ')}`]);
  check(`docs/editor.md, Visual Studio Code: the .vsix of version ${version}`,
    vsix.length > 0 && vsix.every(v => v === version), [`found: ${vsix.join(' ')}`]);
  const properties = manifest.contributes.configuration.properties;
  const blocks = [...section.matchAll(/^```json\n([\s\S]*?)^```$/gm)].map(match => match[1]);
  const wrong = [];
  for (const block of blocks) {
    try {
      for (const [key, value] of Object.entries(JSON.parse(block))) {
        const property = properties[key];
        if (!property || typeof value !== property.type || (property.enum && !property.enum.includes(value)))
          wrong.push(`${key}: ${JSON.stringify(value)}`);
      }
    } catch (error) {
      wrong.push(error.message);
    }
  }
  check('docs/editor.md, Visual Studio Code: the settings.json example is JSON of contributed settings',
    blocks.length > 0 && wrong.length === 0, wrong);
  for (const command of manifest.contributes.commands)
    check(`docs/editor.md names the command by its title: ${command.title}`, section.includes(command.title));
}

async function run(root, simulatorOutput, simulator) {
  const manifest = readJson(path.join(HERE, 'package.json'));
  checkManifest(root, manifest);
  if (simulatorOutput)
    checkMatchers(manifest, simulatorOutput);
  await checkActivation(root, simulator);
  checkDocs(root, manifest);
}

module.exports = { run };
