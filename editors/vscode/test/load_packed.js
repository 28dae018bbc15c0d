'use strict';
// The extension as a .vsix unpacks it loads with the language client it
// carries, not one from elsewhere:
//   node load_packed.js UNPACKED/extension
// prints where vscode-languageclient came from and what the extension exports.
const path = require('path');
const { createEditor, install } = require('./stub_vscode');

const folder = path.resolve(process.argv[2]);
install(createEditor({ folder }), false, true);
const extension = require(path.join(folder, 'extension.js'));
const client = Object.keys(require.cache).find(file => file.endsWith(path.join('vscode-languageclient', 'lib', 'node', 'main.js')));
console.log(JSON.stringify({ exports: Object.keys(extension).sort(), client: client && path.relative(folder, client) }));
