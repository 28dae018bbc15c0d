-- zek-sim lsp through Neovim's own client, headless:
--   ZEK_SIM=path/to/zek-sim ZEK_ROOT=. nvim --headless --clean -u NONE -n -c "luafile tests/lsp/nvim_check.lua"
-- Opens programs, checks the diagnostics at their lines, a hover's text and
-- a definition's place; exits 0 when every check holds.
local sim = os.getenv("ZEK_SIM")
local root = os.getenv("ZEK_ROOT") or "."
local failed = 0

local function say(text)
  io.stdout:write(text .. "\n")
end

local function check(ok, what)
  if not ok then
    failed = failed + 1
    say("FAIL: " .. what)
  end
end

local client_id = vim.lsp.start_client({
  name = "zek-sim",
  cmd = { sim, "lsp" },
  root_dir = root,
})
check(client_id ~= nil, "the server starts")
local client = vim.lsp.get_client_by_id(client_id)

local function open(path)
  vim.cmd("edit " .. vim.fn.fnameescape(root .. "/" .. path))
  local buffer = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buffer, client_id)
  return buffer
end

local function request(buffer, method, params)
  local answer = client.request_sync(method, params, 10000, buffer)
  check(answer ~= nil and answer.err == nil, method .. " answers: " .. vim.inspect(answer))
  return answer and answer.result
end

-- (file, 0-based line, severity, start of the message) after the file's run
local diagnostic_cases = {
  { "tests/sim/combinations/failing_value.sim", 6, vim.diagnostic.severity.ERROR,
    "expectation failed after scan 2: expect a = 41: expected 41 0x0029, found 42 0x002A" },
  { "tests/sim/combinations/warning.sim", 5, vim.diagnostic.severity.WARN, "rung 1, scan 1: " },
  { "tests/lsp/mistakes.sim", 1, vim.diagnostic.severity.ERROR, "expected a statement" },
}
for _, case in ipairs(diagnostic_cases) do
  local buffer = open(case[1])
  vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
  local found = vim.diagnostic.get(buffer)
  local first = found[1] or {}
  check(first.lnum == case[2] and first.severity == case[3] and
        (first.message or ""):sub(1, #case[4]) == case[4],
        case[1] .. ": " .. vim.inspect(found))
end

-- Hover and definition on a program that has run.
local buffer = open("examples/scp_analog.sim")
local ran = request(buffer, "zek/run", { textDocument = vim.lsp.util.make_text_document_params(buffer) })
check(ran and ran.ran == true and ran.summary == "passed", "the run passes: " .. vim.inspect(ran))
local at_scaled = { textDocument = vim.lsp.util.make_text_document_params(buffer),
                    position = { line = 13, character = 40 } }
local hover = request(buffer, "textDocument/hover", at_scaled)
local text = hover and hover.contents and hover.contents.value or ""
check(text:find("`scaled` = -31929 (0x8347)", 1, true) ~= nil, "the hover on scaled: " .. text)
local definition = request(buffer, "textDocument/definition", at_scaled)
local place = definition and definition.range and definition.range.start or {}
check(place.line == 7 and place.character == 7, "scaled is declared at 8:8: " .. vim.inspect(definition))

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 20)
if failed > 0 then
  say(failed .. " checks failed")
  vim.cmd("cquit 1")
end
say("all checks passed")
vim.cmd("qall!")
