// Installs the page's npm packages exactly as the lock file pins them, unless they are there already.
// `npm ci` works from npm's cache when it holds every package, so a machine that installed once needs
// no network afterwards.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const pageDir = join(dirname(fileURLToPath(import.meta.url)), '..');

function installedMatchesLock() {
  const installed = join(pageDir, 'node_modules', '.package-lock.json');
  if (!existsSync(installed)) return false;
  const want = JSON.parse(readFileSync(join(pageDir, 'package-lock.json'), 'utf8')).packages;
  const have = JSON.parse(readFileSync(installed, 'utf8')).packages;
  return Object.entries(want)
    .filter(([path]) => path !== '')
    .every(([path, entry]) => have[path] && have[path].version === entry.version && existsSync(join(pageDir, path)));
}

export function ensureDeps() {
  if (installedMatchesLock()) return;
  console.log('editor/page: installing the npm packages of package-lock.json');
  execFileSync('npm', ['ci', '--prefer-offline', '--no-audit', '--no-fund'], { cwd: pageDir, stdio: 'inherit' });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) ensureDeps();
