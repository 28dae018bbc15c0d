'use strict';
// The checks' shared vocabulary, as the project's shell checks print it:
// "ok" or "FAIL" with what was checked, details indented below a failure.
let passed = 0;
let failed = 0;

function check(description, ok, details) {
  if (ok) {
    passed += 1;
    console.log(`ok    ${description}`);
    return true;
  }
  failed += 1;
  console.log(`FAIL  ${description}`);
  for (const line of [].concat(details || []))
    console.log(`      ${line}`);
  return false;
}

function finish() {
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

module.exports = { check, finish };
