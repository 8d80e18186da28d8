'use strict';
// What the development scripts (prebuild, pack-check, test-runtimes) ask of the machine:
// whether a command is there, Debian packages installed on demand, the npm to run.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

function have(cmd) {
  return spawnSync(cmd, ['--version'], { stdio: 'ignore' }).status === 0;
}

// Installs the Debian package that brings `cmd` when it is missing (apt-get, with sudo
// unless root); exits when it is still missing after.
function ensureCommand(cmd, pkg, who) {
  if (have(cmd)) return;
  console.log(`${who}: installing ${pkg} (apt-get)`);
  const sudo = process.getuid && process.getuid() !== 0 ? ['sudo'] : [];
  const apt = (a) => execFileSync(sudo[0] || 'apt-get', sudo.length ? ['apt-get', ...a] : a, { stdio: 'inherit' });
  apt(['update', '-qq']);
  apt(['install', '-y', '-qq', pkg]);
  if (!have(cmd)) {
    console.error(`${who}: ${cmd} is still missing after installing ${pkg}`);
    process.exit(1);
  }
}

// The npm CLI script of the running Node.js (or the one on PATH), to run with process.execPath.
function npmCli() {
  const bundled = path.resolve(path.dirname(process.execPath), '..', 'lib', 'node_modules', 'npm', 'bin', 'npm-cli.js');
  if (fs.existsSync(bundled)) return bundled;
  const which = spawnSync('sh', ['-c', 'command -v npm'], { encoding: 'utf8' }).stdout.trim();
  return fs.realpathSync(which);
}

module.exports = { have, ensureCommand, npmCli };
