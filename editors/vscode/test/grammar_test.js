'use strict';
// The grammar: a table of lines with the scope each part must get, and every
// example program (and program in the documents) tokenized without a part
// left bare or marked invalid.
const fs = require('fs');
const path = require('path');
const { check } = require('./checks');
const { loadGrammar, tokenize, SCOPE } = require('./grammar');

// Scope names without the language suffix.
const S = {
  comment: 'comment.line.number-sign', hash: 'punctuation.definition.comment',
  type: 'storage.type', declared: 'entity.name.variable', statement: 'keyword.control.statement',
  mnemonic: 'support.function.mnemonic', name: 'variable.other', field: 'variable.other.property',
  status: 'variable.language.status', dot: 'punctuation.accessor', bit: 'constant.numeric.integer.bit',
  open: 'punctuation.section.brackets.begin', close: 'punctuation.section.brackets.end',
  decimal: 'constant.numeric.integer.decimal', hex: 'constant.numeric.integer.hexadecimal',
  binary: 'constant.numeric.integer.binary', float: 'constant.numeric.float',
  assign: 'keyword.operator.assignment', range: 'keyword.operator.range', le: 'keyword.operator.comparison',
  comma: 'punctuation.separator', at: 'keyword.other.at', other: 'keyword.other',
  if: 'keyword.control.conditional', not: 'keyword.operator.logical', bool: 'constant.language.boolean',
  mode: 'constant.language.mode', option: 'constant.language.option', flags: 'constant.other.flags',
  cost: 'support.variable.cost', invalid: 'invalid.illegal', badStatement: 'invalid.illegal.statement',
};

// A line, then its parts in order, each [text, scope]: the part is found
// after the one before, must be whole tokens, and each of them must have
// the scope as its innermost one.
const CASES = [
  ['word   raw_counts = 1000', [['word', S.type], ['raw_counts', S.declared], ['=', S.assign], ['1000', S.decimal]]],
  ['single level_pct          # 0.0..100.0',
    [['single', S.type], ['level_pct', S.declared], ['#', S.hash], [' 0.0..100.0', S.comment]]],
  ['file   steps[5] = 0 0x0001 0x00_0F   # valve patterns',
    [['file', S.type], ['steps', S.declared], ['[', S.open], ['5', S.decimal], [']', S.close], ['0', S.decimal],
      ['0x0001', S.hex], ['0x00_0F', S.hex], ['# valve patterns', null]]],
  ['control seq at 0x301 = 0 3 0', [['control', S.type], ['seq', S.declared], ['at', S.at], ['0x301', S.hex],
    ['=', S.assign], ['0', S.decimal], ['3', S.decimal], ['0', S.decimal]]],
  ['single sp at 0x104 = -inf', [['sp', S.declared], ['at', S.at], ['0x104', S.hex], ['-inf', S.float]]],
  ['init auto-acquire', [['init', S.statement], ['auto-acquire', S.option]]],
  ['init 0b0000_0001', [['init', S.statement], ['0b0000_0001', S.binary]]],
  ['mode RUN', [['mode', S.statement], ['RUN', S.mode]]],
  ['mode rem_prog  # any case', [['rem_prog', S.mode], ['#', S.hash]]],
  ['mode 2', [['mode', S.statement], ['2', S.decimal]]],
  ['deinstall', [['deinstall', S.statement]]],
  ['explain', [['explain', S.statement]]],
  ['trace on', [['trace', S.statement], ['on', S.bool]]],
  ['trace off', [['off', S.bool]]],
  ['rung SCP raw 3277 16383 0.0 100.0 level_pct',
    [['rung', S.statement], ['SCP', S.mnemonic], ['raw', S.name], ['3277', S.decimal], ['16383', S.decimal],
      ['0.0', S.float], ['100.0', S.float], ['level_pct', S.name]]],
  ['  rung sqcw steps, 0x000F, valves filling if not advance.0',
    [['rung', S.statement], ['sqcw', S.mnemonic], ['steps', S.name], [',', S.comma], ['0x000F', S.hex],
      ['valves', S.name], ['filling', S.name], ['if', S.if], ['not', S.not], ['advance', S.name], ['.', S.dot],
      ['0', S.bit]]],
  ['rung DIV a b ratio if flags.V', [['DIV', S.mnemonic], ['ratio', S.name], ['if', S.if], ['flags', S.status],
    ['.', S.dot], ['V', S.field]]],
  ['rung ABS -2.5e-3 x if true', [['ABS', S.mnemonic], ['-2.5e-3', S.float], ['x', S.name], ['true', S.bool]]],
  ['rung MUL 1e3 .5 area if seq.done', [['1e3', S.float], ['.5', S.float], ['area', S.name], ['seq', S.name],
    ['.', S.dot], ['done', S.field]]],
  ['set seq.status = 0x8000', [['set', S.statement], ['seq', S.name], ['.', S.dot], ['status', S.field],
    ['=', S.assign], ['0x8000', S.hex]]],
  ['set overflow-select = on', [['overflow-select', S.status], ['=', S.assign], ['on', S.bool]]],
  ['set math-register = -131073', [['math-register', S.status], ['-131073', S.decimal]]],
  ['set fault = false', [['fault', S.status], ['false', S.bool]]],
  ['set f = 2., +3, NaN', [['f', S.name], ['2.', S.float], [',', S.comma], ['+3', S.decimal], ['NaN', S.float]]],
  ['toggle start.15', [['toggle', S.statement], ['start', S.name], ['.', S.dot], ['15', S.bit]]],
  ['scan', [['scan', S.statement]]],
  ['scan 3  # three scans', [['3', S.decimal], ['# three scans', null]]],
  ['scan 10 ramp raw 0..4095 toggle start.0 ramp setpoint 0.0..50.0',
    [['scan', S.statement], ['10', S.decimal], ['ramp', S.other], ['raw', S.name], ['0', S.decimal],
      ['..', S.range], ['4095', S.decimal], ['toggle', S.other], ['start', S.name], ['0', S.bit],
      ['ramp', S.other], ['setpoint', S.name], ['0.0', S.float], ['..', S.range], ['50.0', S.float]]],
  ['scan 4 ramp w 0x0000..0xFFFF', [['0x0000', S.hex], ['..', S.range], ['0xFFFF', S.hex]]],
  ['expect level in -300..-200', [['expect', S.statement], ['level', S.name], ['in', S.range], ['-300', S.decimal],
    ['..', S.range], ['-200', S.decimal]]],
  ['expect level_pct in -25.1..-24.9', [['-25.1', S.float], ['..', S.range], ['-24.9', S.float]]],
  ['expect flags = -V-S', [['flags', S.status], ['=', S.assign], ['-V-S', S.flags]]],
  ['expect flags = ----', [['----', S.flags]]],
  ['expect flags.Z = 1', [['flags', S.status], ['Z', S.field], ['1', S.decimal]]],
  ['expect always level in 0..100', [['expect', S.statement], ['always', S.other], ['level', S.name], ['in', S.range],
    ['0', S.decimal], ['..', S.range], ['100', S.decimal]]],
  ['expect always flags = ----', [['always', S.other], ['flags', S.status], ['----', S.flags]]],
  ['for every raw in 0..4095 and start.0', [['for', S.statement], ['every', S.other], ['raw', S.name], ['in', S.range],
    ['0', S.decimal], ['4095', S.decimal], ['and', S.not], ['start', S.name]]],
  ['expect cost <= 1800', [['expect', S.statement], ['cost', S.cost], ['<=', S.le], ['1800', S.decimal]]],
  ['expect cost last rung 2 <= 1600', [['cost', S.cost], ['last', S.other], ['rung', S.other], ['2', S.decimal],
    ['<=', S.le], ['1600', S.decimal]]],
  ['expect cost = 5', [['cost', S.name], ['=', S.assign], ['5', S.decimal]]],
  ['expect steps[3].15 = 1', [['steps', S.name], ['[', S.open], ['3', S.decimal], [']', S.close], ['.', S.dot],
    ['15', S.bit], ['1', S.decimal]]],
  ['expect level_pct = nan', [['nan', S.float]]],
  ['expect w = 0X_FF', [['0X_FF', S.hex]]],
  ['expect steps = 1 0B1010', [['steps', S.name], ['1', S.decimal], ['0B1010', S.binary]]],
  ['expect in = 1', [['in', S.name], ['1', S.decimal]]],
  // What zek-sim refuses is marked so.
  ['word n = 1_000', [['n', S.declared], ['1_000', S.invalid]]],
  ['set x = 0x', [['0x', S.invalid]]],
  ['set x = -0x10', [['-0x10', S.invalid]]],
  ['word 2speed', [['2speed', S.invalid]]],
  ['scna 3', [['scna', S.badStatement], ['3', S.decimal]]],
  ['Rung MUL a b c', [['Rung', S.badStatement]]],
  ['set x = 1.5f', [['1.5f', S.invalid]]],
];

function scopeName(scope) {
  return scope && `${scope}.zek-sim`;
}

function checkCase(grammar, [line, parts]) {
  const tokens = tokenize(grammar, line)[0];
  const problems = [];
  let from = 0;
  for (const [text, scope] of parts) {
    const start = line.indexOf(text, from);
    if (start < 0) {
      problems.push(`'${text}' is not in the line`);
      break;
    }
    const end = start + text.length;
    from = end;
    const covering = tokens.filter(token => token.start < end && token.end > start);
    const aligned = covering.length > 0 && covering[0].start === start && covering[covering.length - 1].end === end;
    const expected = scopeName(scope) || scopeName(S.comment);
    const wrong = covering.filter(token => {
      const inner = token.scopes[token.scopes.length - 1];
      return scope ? inner !== expected : !token.scopes.includes(expected);
    });
    if (!aligned || wrong.length)
      problems.push(`'${text}': expected ${expected}, got ` +
        covering.map(token => `'${token.text}' ${token.scopes.slice(1).join(' ')}`).join(' | '));
  }
  return check(`the grammar: ${line}`, problems.length === 0, problems);
}

// The programs: every example, and every `sim` block of the documents.
function programs(root) {
  const found = [];
  const examples = path.join(root, 'examples');
  for (const name of fs.readdirSync(examples).filter(file => file.endsWith('.sim')).sort())
    found.push([`examples/${name}`, fs.readFileSync(path.join(examples, name), 'utf8')]);
  const docs = path.join(root, 'docs');
  for (const name of fs.readdirSync(docs).filter(file => file.endsWith('.md')).sort()) {
    const text = fs.readFileSync(path.join(docs, name), 'utf8');
    let index = 0;
    for (const block of text.matchAll(/^```sim\n([\s\S]*?)^```$/gm))
      found.push([`docs/${name}, sim block ${++index}`, block[1]]);
  }
  return found;
}

// Every part of a program that is not blank or a separating comma has a
// scope of its own beyond the statement's, and none is invalid.
function checkPrograms(grammar, root) {
  let lines = 0;
  const sources = programs(root);
  for (const [name, text] of sources) {
    const problems = [];
    tokenize(grammar, text).forEach((tokens, index) => {
      lines += 1;
      for (const token of tokens) {
        const own = token.scopes.filter(scope => scope !== SCOPE && !scope.startsWith('meta.'));
        const bare = own.length === 0 && /[^\s,]/.test(token.text);
        const invalid = own.some(scope => scope.startsWith('invalid.'));
        if (bare || invalid)
          problems.push(`line ${index + 1}: '${token.text}' ${token.scopes.join(' ')}`);
      }
    });
    check(`${name}: every part scoped, none invalid`, problems.length === 0, problems.slice(0, 10));
  }
  const examples = sources.filter(([name]) => name.startsWith('examples/')).length;
  check(`the programs tokenized: ${examples} examples, ${sources.length - examples} blocks of the documents, ` +
    `${lines} lines`, examples > 0 && sources.length > examples);
}

async function run(root) {
  const grammar = await loadGrammar();
  check(`the grammar loads (${SCOPE})`, Boolean(grammar));
  if (!grammar)
    return;
  CASES.forEach(entry => checkCase(grammar, entry));
  checkPrograms(grammar, root);
}

module.exports = { run };
