-- After docs/editor.md's snippet as init.lua: opening a program starts the
-- server and shows its diagnostics; :ZekRun runs it.  Exits 0 when so.
local root = os.getenv("ZEK_ROOT") or "."
vim.cmd("edit " .. vim.fn.fnameescape(root .. "/tests/sim/combinations/failing_value.sim"))
local buffer = vim.api.nvim_get_current_buf()
vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
local found = vim.diagnostic.get(buffer)
local ok = #found == 1 and found[1].lnum == 6
vim.cmd("ZekRun")
vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
if not ok then
  io.stdout:write("the snippet gave no diagnostic at line 7: " .. vim.inspect(found) .. "\n")
  vim.cmd("cquit 1")
end
vim.cmd("qall!")
