// SPDX-License-Identifier: MIT
// Bundles the editor into OUTDIR: index.html and assets/main.{js,css}, no
// inline script or style, nothing loaded from elsewhere.
//   node build.mjs OUTDIR [NODE_MODULES]
// NODE_MODULES is where `npm ci` put the bundler (the build tree keeps its
// own); without it, web/node_modules beside this file.
import { copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] || join(here, 'dist'));
const modules = resolve(process.argv[3] || join(here, 'node_modules'));
const { build } = createRequire(join(modules, 'noop.js'))('esbuild');
rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'assets'), { recursive: true });
await build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  format: 'esm',
  target: ['chrome100', 'firefox100', 'safari15'],
  minify: true,
  sourcemap: false,
  legalComments: 'none',
  outdir: join(out, 'assets'),
  logLevel: 'warning',
});
copyFileSync(join(here, 'src', 'index.html'), join(out, 'index.html'));
