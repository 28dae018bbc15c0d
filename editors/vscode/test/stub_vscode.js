'use strict';
// A stand-in for the editor's `vscode` module, as much of it as the
// extension uses, recording what the extension asks of it.  install() makes
// require('vscode') return it; with `client: true` require of the language
// client returns a stand-in too, which records how it was built.
const Module = require('module');
const path = require('path');

function createEditor(options) {
  const log = { commands: {}, tasks: [], terminals: [], clients: [], messages: [], opened: [] };
  const settings = Object.assign({ simulatorPath: 'zek-sim', target: 'native', testTargets: [] }, options.settings);
  // Without a workspace folder when `noFolder` is set.
  const folder = options.noFolder ? undefined :
    { uri: { fsPath: options.folder, scheme: 'file' }, name: path.basename(options.folder), index: 0 };

  class Uri {
    constructor(fsPath) { this.fsPath = fsPath; this.scheme = 'file'; }
    static file(fsPath) { return new Uri(fsPath); }
  }
  const document = options.document && {
    uri: Uri.file(options.document), languageId: 'zek-sim', isUntitled: false, isDirty: false,
    save: async () => true,
  };
  const vscode = {
    Uri,
    TaskScope: { Global: 1, Workspace: 2 },
    Task: class {
      constructor(definition, scope, name, source, execution, matchers) {
        Object.assign(this, { definition, scope, name, source, execution, matchers });
      }
    },
    ProcessExecution: class {
      constructor(command, args, execOptions) { Object.assign(this, { command, args, options: execOptions }); }
    },
    commands: {
      registerCommand: (id, callback) => {
        log.commands[id] = callback;
        return { dispose() {} };
      },
    },
    window: {
      activeTextEditor: document && { document },
      createOutputChannel: () => ({ append() {}, appendLine() {}, show() {}, dispose() {} }),
      showErrorMessage: message => log.messages.push(message),
      createTerminal: terminalOptions => {
        log.terminals.push(terminalOptions);
        return { show() {} };
      },
    },
    workspace: {
      workspaceFolders: folder && [folder],
      getWorkspaceFolder: () => folder,
      getConfiguration: section => ({ get: key => (section === 'zek' ? settings[key] : undefined) }),
      onDidChangeConfiguration: () => ({ dispose() {} }),
      saveAll: async () => true,
    },
    tasks: { executeTask: async task => log.tasks.push(task) },
    env: { openExternal: async uri => log.opened.push(uri.fsPath) },
  };
  const client = {
    LanguageClient: class {
      constructor(id, name, serverOptions, clientOptions) {
        log.clients.push({ id, name, serverOptions, clientOptions });
      }
      start() { return Promise.resolve(); }
      stop() { return Promise.resolve(); }
    },
  };
  return { vscode, client, log };
}

// Routes require('vscode') (and, when asked, the language client) to the
// stand-ins; returns a function that undoes it.  The real language client
// derives classes of its own from the editor's when it loads: `lenient`
// gives an empty class for every name the stand-in lacks.
function install(editor, stubClient, lenient) {
  const load = Module._load;
  const vscode = !lenient ? editor.vscode : new Proxy(editor.vscode, {
    get: (target, name) => (name in target ? target[name] : class {}),
  });
  Module._load = function (request, parent, isMain) {
    if (request === 'vscode')
      return vscode;
    if (stubClient && request === 'vscode-languageclient/node')
      return editor.client;
    return load.call(this, request, parent, isMain);
  };
  return () => {
    Module._load = load;
  };
}

module.exports = { createEditor, install };
