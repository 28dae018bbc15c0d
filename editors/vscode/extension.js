'use strict';
// The extension for zek-sim programs: it starts `zek-sim lsp` for everything
// the editor shows (mistakes, warnings, hovers, symbols), and adds commands
// that run zek-sim as a user would in a terminal (the file, the folder's
// tests, the file's report page) and one that restarts the server.
const path = require('path');
const fs = require('fs');
const childProcess = require('child_process');
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

const LANGUAGE = 'zek-sim';
// The problem matchers of package.json, for the tasks that run zek-sim.
const MATCHERS = ['$zek-sim-error', '$zek-sim-warning', '$zek-sim-expectation', '$zek-sim-test'];

let client;
let output;

// The settings, with zek.simulatorPath resolved: a bare name is looked up on
// PATH, a relative path is taken from the workspace folder.
function settings(uri) {
  const config = vscode.workspace.getConfiguration('zek', uri);
  const folder = uri ? vscode.workspace.getWorkspaceFolder(uri) : (vscode.workspace.workspaceFolders || [])[0];
  const root = folder ? folder.uri.fsPath : undefined;
  let simulator = (config.get('simulatorPath') || 'zek-sim').trim();
  if (root)
    simulator = simulator.replace(/\$\{workspaceFolder\}/g, root);
  if (root && /[\\/]/.test(simulator) && !path.isAbsolute(simulator))
    simulator = path.join(root, simulator);
  return {
    simulator,
    target: config.get('target') || 'native',
    testTargets: config.get('testTargets') || [],
    folder,
  };
}

// Transport left unset: the client then talks over the child's standard
// input and output and adds no option of its own to `zek-sim lsp`.
function startClient() {
  const { simulator, target } = settings();
  client = new LanguageClient(
    'zek-sim',
    'zek-sim language server',
    { command: simulator, args: ['lsp'] },
    {
      documentSelector: [{ scheme: 'file', language: LANGUAGE }, { scheme: 'untitled', language: LANGUAGE }],
      initializationOptions: { target },
      synchronize: { configurationSection: 'zek' },
    });
  return client.start().catch(error => {
    vscode.window.showErrorMessage(
      `zek-sim lsp did not start (${simulator}): ${error.message}. ` +
      'Set zek.simulatorPath to the zek-sim of your build, such as dist/tools/native/zek-sim.');
  });
}

async function restartClient() {
  if (client)
    await client.stop().catch(() => undefined);
  return startClient();
}

// The program of the active editor, saved, or undefined with a message.
async function activeProgram() {
  const editor = vscode.window.activeTextEditor;
  if (!editor || editor.document.languageId !== LANGUAGE || editor.document.isUntitled) {
    vscode.window.showErrorMessage('Open a saved zek-sim program (.sim) first.');
    return undefined;
  }
  if (editor.document.isDirty && !(await editor.document.save()))
    return undefined;
  return editor.document.uri;
}

// A task whose output goes to the terminal panel, its messages to Problems;
// a file outside any workspace folder, where there are no tasks, runs in a
// terminal of its own.
function runTask(name, uri, args, cwd) {
  const { simulator, folder } = settings(uri);
  if (!folder) {
    const terminal = vscode.window.createTerminal({ name: `zek-sim ${name}`, shellPath: simulator, shellArgs: args, cwd });
    terminal.show();
    return undefined;
  }
  const task = new vscode.Task(
    { type: 'zek-sim', args }, folder, name, 'zek-sim', new vscode.ProcessExecution(simulator, args, { cwd }), MATCHERS);
  return vscode.tasks.executeTask(task);
}

async function runFile() {
  const uri = await activeProgram();
  if (!uri)
    return undefined;
  const { target } = settings(uri);
  const file = uri.fsPath;
  return runTask(`run ${path.basename(file)}`, uri, ['--target', target, file], path.dirname(file));
}

// `zek-sim test` on a folder: the one chosen in the explorer, else the
// active file's workspace folder, else the first one.
async function testFolder(chosen) {
  let uri = chosen instanceof vscode.Uri ? chosen : undefined;
  if (!uri) {
    const editor = vscode.window.activeTextEditor;
    const folder = (editor && vscode.workspace.getWorkspaceFolder(editor.document.uri)) ||
      (vscode.workspace.workspaceFolders || [])[0];
    uri = folder && folder.uri;
  }
  if (!uri) {
    vscode.window.showErrorMessage('Open a folder of zek-sim programs first.');
    return undefined;
  }
  await vscode.workspace.saveAll(false);
  const { testTargets } = settings(uri);
  const args = ['test'];
  for (const target of testTargets)
    args.push('--target', target);
  args.push(uri.fsPath);
  return runTask(`test ${path.basename(uri.fsPath)}`, uri, args, uri.fsPath);
}

// The report page of the active file, written into the extension's storage
// and opened where the system opens HTML files.  zek-sim writes the page
// for every run that ran (exit status 0, 1 or 4), failed ones included.
async function openReport(context) {
  const uri = await activeProgram();
  if (!uri)
    return undefined;
  const { simulator, target } = settings(uri);
  const folder = path.join(context.globalStorageUri.fsPath, 'reports');
  fs.mkdirSync(folder, { recursive: true });
  const page = path.join(folder, path.basename(uri.fsPath, '.sim') + '.html');
  fs.rmSync(page, { force: true });
  const args = ['--target', target, '--report', page, uri.fsPath];
  output.appendLine(`$ ${simulator} ${args.join(' ')}`);
  const status = await new Promise(resolve => {
    const run = childProcess.spawn(simulator, args, { cwd: path.dirname(uri.fsPath), stdio: ['ignore', 'pipe', 'pipe'] });
    run.stdout.on('data', data => output.append(data.toString()));
    run.stderr.on('data', data => output.append(data.toString()));
    run.on('error', error => resolve(error.message));
    run.on('close', code => resolve(`exit status ${code}`));
  });
  if (!fs.existsSync(page)) {
    output.show(true);
    vscode.window.showErrorMessage(`zek-sim wrote no report page (${status}): see the zek-sim output.`);
    return undefined;
  }
  return vscode.env.openExternal(vscode.Uri.file(page));
}

function activate(context) {
  output = vscode.window.createOutputChannel('zek-sim');
  context.subscriptions.push(
    output,
    vscode.commands.registerCommand('zek.runFile', runFile),
    vscode.commands.registerCommand('zek.testFolder', testFolder),
    vscode.commands.registerCommand('zek.openReport', () => openReport(context)),
    vscode.commands.registerCommand('zek.restartServer', restartClient),
    vscode.workspace.onDidChangeConfiguration(change => {
      if (change.affectsConfiguration('zek.simulatorPath'))
        restartClient();
    }));
  return startClient();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
